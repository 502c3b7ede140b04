#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "JpegDecoder.h"

// An error reading or writing an album; the message names the file and what is wrong.
class EAlbumError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a damaged album: "Album file NAME is damaged: " and what is wrong.
std::string AlbumDamage(const std::string& fileName, const std::string& what);

// The album's file, opened read-only. Every read names its position (pread), so the
// UI, slide-show and thumbnail threads may read at the same time without a lock.
class TAlbumFile {
public:
    // Throws EAlbumError when the file cannot be opened, or is no regular file of at
    // most MaxAlbumBytes (a named pipe is refused at once, not waited on).
    explicit TAlbumFile(const std::string& fileName);
    ~TAlbumFile();
    TAlbumFile(const TAlbumFile&) = delete;
    TAlbumFile& operator=(const TAlbumFile&) = delete;

    const std::string& FileName() const { return m_fileName; }
    uint64_t Size() const { return m_size; }

    // Reads up to size bytes at offset into buffer; what the end of the file cuts off
    // is left zero. Returns the number of bytes that arrived.
    size_t ReadZeroPadded(uint64_t offset, void* buffer, size_t size) const;

    // Throws EAlbumError naming `what` when size bytes at offset reach past the file's end.
    void CheckWithin(uint64_t offset, uint64_t size, const char* what) const;

    // Reads exactly size bytes at offset, or throws EAlbumError naming `what` when the
    // file ends first. Checked against the file size before anything is allocated, so
    // a damaged size field can never make us allocate more than the file holds.
    std::vector<uint8_t> ReadExact(uint64_t offset, uint64_t size, const char* what) const;
    void ReadExact(uint64_t offset, void* buffer, size_t size, const char* what) const;

    // The JPEG stored in size bytes at offset, for the decoder to read a piece at a
    // time: a photo is never held whole. Checked against the file size at once; a file
    // cut short since then fails the decode with ReadExact's error.
    TJpegBytes JpegAt(uint64_t offset, uint64_t size, const char* what) const;

private:
    std::string m_fileName;
    int m_fd = -1;
    uint64_t m_size = 0;
};
