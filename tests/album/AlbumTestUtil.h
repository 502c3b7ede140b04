#pragma once
// Small albums written with the project's own writer into a private temporary folder.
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

inline uint32_t LoadU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void StoreU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8), b[at + 2] = uint8_t(v >> 16), b[at + 3] = uint8_t(v >> 24);
}
