#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "JpegDecoder.h"

// A photo file left on disk and read as the decoder goes, a piece at a time: nothing of
// the photo's size is held, and no fresh memory is faulted in only to be read once. Its
// first bytes (where the markers that describe it are) are at hand at once. Errors as
// ReadWholeFile; a file that shrinks while it is decoded fails the decode the same way.
class TFileBytes {
public:
    static constexpr size_t HeadBytes = 256 * 1024;

    TFileBytes(const std::string& path, const std::string& what, uint64_t maxBytes);
    ~TFileBytes();
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    size_t Size() const { return m_size; }
    // The first min(Size, HeadBytes) bytes.
    const std::vector<uint8_t>& Head() const { return m_head; }
    // The whole file for the decoder; valid while this object lives.
    TJpegBytes Jpeg() const;

private:
    std::string m_path;
    std::string m_what;
    size_t m_size = 0; // before m_fd: opening the file sets it
    int m_fd = -1;
    std::vector<uint8_t> m_head;
};
