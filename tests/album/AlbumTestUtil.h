#pragma once
// Small albums written with the project's own writer into a private temporary folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AlbumWriter.h"
#include "TestJpeg.h"

class TTempDir {
public:
    TTempDir()
    {
        // Fixed at first use: tests point TMPDIR at their own folders meanwhile.
        static const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "quillane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A MIDI piece of one note lasting exactly 12 s: 96 ticks a quarter at 120 a minute, a
// note of 2304 ticks.
inline std::vector<uint8_t> TwelveSecondMidi()
{
    const std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x40,
                                        0x92, 0x00, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                                 uint8_t(track.size())};
    midi.insert(midi.end(), track.begin(), track.end());
    return midi;
}

inline std::vector<uint8_t> SolidJpeg(uint32_t colour, int32_t w = 16, int32_t h = 12)
{
    return testjpeg::Encode(testjpeg::Solid(w, h, colour), testjpeg::TKind::Rgb, 95);
}

// A fake player program: the bytes in front of the album.
inline std::vector<uint8_t> FakeProgram(size_t size = 100)
{
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = uint8_t(i * 31 + 7);
    return p;
}

inline uint32_t LoadU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void StoreU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8), b[at + 2] = uint8_t(v >> 16), b[at + 3] = uint8_t(v >> 24);
}

// A player program as the album reader measures it: a 64-bit little-endian ELF file of
// `size` bytes (at least 400), laid out as a linker does: the ELF header, a program
// header for the code, the code, then the section header table last. Its sections are
// the code and a .bss that takes no room in the file however large it claims to be.
// With `playerNote`, a second program header points at the note that marks a Quillane
// player (written out here by hand, as a reader of the format would expect it): the
// bytes of a fake player that passes for one.
inline std::vector<uint8_t> ElfProgram(size_t size = 1000, bool playerNote = false)
{
    std::vector<uint8_t> p = FakeProgram(size);
    auto put = [&p](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            p[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    const size_t shoff = size - 3 * 64, code = playerNote ? 208 : 64 + 56;
    std::fill(p.begin(), p.begin() + long(code), 0);
    std::fill(p.begin() + long(shoff), p.end(), 0);
    p[0] = 0x7F, p[1] = 'E', p[2] = 'L', p[3] = 'F', p[4] = 2, p[5] = 1, p[6] = 1;
    put(16, 2, 2);     // e_type: an executable
#if defined(__aarch64__)
    put(18, 183, 2);
#else
    put(18, 62, 2); // x86-64
#endif
    put(20, 1, 4);     // version
    put(32, 64, 8);    // e_phoff
    put(40, shoff, 8); // e_shoff
    put(52, 64, 2), put(54, 56, 2), put(56, playerNote ? 2 : 1, 2), put(58, 64, 2), put(60, 3, 2);
    if (playerNote) {
        put(120, 4, 4);       // PT_NOTE
        put(120 + 8, 176, 8); // at
        put(120 + 32, 28, 8); // bytes in the file
        put(120 + 48, 4, 8);  // aligned to 4
        put(176, 9, 4);       // "Quillane" and its NUL
        put(180, 4, 4);       // a 32-bit version
        put(184, 0x51a1, 4);  // the player's mark
        const char owner[12] = "Quillane";
        std::copy(owner, owner + 12, p.begin() + 188);
        put(200, 1, 4);
    }
    put(64, 1, 4);             // PT_LOAD
    put(64 + 8, 0, 8);         // p_offset
    put(64 + 32, shoff, 8);    // p_filesz: all but the section table
    const size_t text = shoff + 64, bss = shoff + 128; // the first entry stays empty
    put(text + 4, 1, 4), put(text + 24, code, 8), put(text + 32, shoff - code, 8);
    put(bss + 4, 8, 4), put(bss + 24, shoff, 8), put(bss + 32, 1u << 30, 8);
    return p;
}

// A fake player that passes for one (see ElfProgram).
inline std::vector<uint8_t> FakePlayer(size_t size = 400)
{
    return ElfProgram(std::max<size_t>(size, 400), true);
}

// The same fake player, `size` bytes long with a hole in its code: a file as large as
// that costs nothing on disk.
inline void WriteSparseFakePlayer(const std::filesystem::path& path, uint64_t size)
{
    std::vector<uint8_t> p = FakePlayer(1000);
    const uint64_t oldTable = 1000 - 3 * 64, table = size - 3 * 64, code = 208;
    auto put = [&p](size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            p[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(40, table);                     // e_shoff
    put(64 + 32, table);                // the code's p_filesz
    put(oldTable + 64 + 32, table - code); // .text's size
    put(oldTable + 128 + 24, table);    // .bss's offset
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(oldTable));
    out.seekp(std::streamoff(table));
    out.write(reinterpret_cast<const char*>(p.data() + oldTable), std::streamsize(p.size() - oldTable));
}
