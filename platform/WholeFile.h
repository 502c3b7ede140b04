#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file read whole into memory mapped for it alone and asked for as huge pages. For a
// program that reads one big file and ends: fresh memory costs a page fault per 4 KiB,
// which for a camera photo takes longer than reading it; huge pages take a handful.
// Errors as ReadWholeFile.
class TWholeFile {
public:
    TWholeFile(const std::string& path, const std::string& what, uint64_t maxBytes);
    ~TWholeFile();
    TWholeFile(const TWholeFile&) = delete;
    TWholeFile& operator=(const TWholeFile&) = delete;
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void Read(const std::string& path, const std::string& what, uint64_t maxBytes);
    void* m_map = nullptr;
    size_t m_mapBytes = 0;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
