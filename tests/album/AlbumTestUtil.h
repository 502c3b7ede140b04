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

// A fake player that passes for one: `size` bytes that begin with the ELF header of an
// executable for this machine, one program header, and the note that marks a Quillane
// player (written out here by hand, as a reader of the format would expect it).
inline std::vector<uint8_t> FakePlayer(size_t size = 400)
{
    std::vector<uint8_t> p = FakeProgram(std::max<size_t>(size, 160));
    auto put = [&p](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            p[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 2 /*64-bit*/, 1 /*little-endian*/, 1 /*version*/};
    std::copy(ident, ident + 16, p.begin());
    put(16, 3, 2); // a position-independent executable
#if defined(__aarch64__)
    put(18, 183, 2);
#else
    put(18, 62, 2); // x86-64
#endif
    put(20, 1, 4);    // version
    put(32, 64, 8);   // program headers right after this header
    put(52, 64, 2);   // header size
    put(54, 56, 2);   // program header size
    put(56, 1, 2);    // one of them
    put(64, 4, 4);    // PT_NOTE
    put(64 + 8, 120, 8);  // at
    put(64 + 32, 28, 8);  // bytes in the file
    put(64 + 48, 4, 8);   // aligned to 4
    put(120, 9, 4);       // "Quillane" and its NUL
    put(124, 4, 4);       // a 32-bit version
    put(128, 0x51a1, 4);  // the player's mark
    const char owner[12] = "Quillane";
    std::copy(owner, owner + 12, p.begin() + 132);
    put(144, 1, 4);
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
