/*
 * Wraps one read-only album file descriptor with positioned reads and range checks, turning every
 * failure into an EAlbumError that names the file. The size is taken once at open. CheckWithin
 * tests ranges against it, ReadExact checks and then reads, and JpegAt leaves the reads to the
 * decoder.
 */
#include "AlbumFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Bitmap.h"
#include "FileError.h"
#include "FileLimits.h"
#include "RegularFile.h"

std::string AlbumDamage(const std::string& fileName, const std::string& what)
{
    return "Album file " + fileName + " is damaged: " + what;
}

TAlbumFile::TAlbumFile(const std::string& fileName) : m_fileName(fileName)
{
    size_t size = 0;
    try {
        // OpenRegularFile's EFileError is rethrown as EAlbumError, keeping its message, so callers
        // catch a single error type.
        m_fd = OpenRegularFile(fileName, "album file", MaxAlbumBytes, size);
    } catch (const EFileError& e) {
        throw EAlbumError(e.what());
    }
    m_size = size;
}

TAlbumFile::~TAlbumFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t TAlbumFile::ReadZeroPadded(uint64_t offset, void* buffer, size_t size) const
{
    // An empty read may come with no buffer at all (an empty vector's data()).
    if (size == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Zeroing first is what leaves the part past the file's end zero when pread stops early.
    std::memset(out, 0, size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EAlbumError("Cannot read album file " + m_fileName + ": " + std::strerror(errno));
        // pread returning 0 means end of file; a short positive read just loops for the rest.
        if (n == 0)
            break;
        done += size_t(n);
    }
    return done;
}

void TAlbumFile::CheckWithin(uint64_t offset, uint64_t size, const char* what) const
{
    // Written without offset + size, so a huge size cannot wrap: offset 10 and size 5 in a 12-byte
    // file gives 5 > 2 and throws.
    if (offset > m_size || size > m_size - offset)
        throw EAlbumError(AlbumDamage(m_fileName, what + (" (" + std::to_string(size) + " bytes at offset " +
                                                          std::to_string(offset) + ") lies past its end at " +
                                                          std::to_string(m_size))));
}

void TAlbumFile::ReadExact(uint64_t offset, void* buffer, size_t size, const char* what) const
{
    CheckWithin(offset, size, what);
    if (ReadZeroPadded(offset, buffer, size) != size)
        throw EAlbumError(AlbumDamage(m_fileName, what + std::string(" is cut short")));
}

std::vector<uint8_t> TAlbumFile::ReadExact(uint64_t offset, uint64_t size, const char* what) const
{
    CheckWithin(offset, size, what);
    // A photo's data is megabytes: faulted in by one call before it is filled.
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(size));
    PrepareFreshMemory(data.data(), data.capacity());
    data.resize(static_cast<size_t>(size));
    ReadExact(offset, data.data(), data.size(), what);
    return data;
}

TJpegBytes TAlbumFile::JpegAt(uint64_t offset, uint64_t size, const char* what) const
{
    CheckWithin(offset, size, what);
    // The lambda keeps this and the what pointer, so the file and that string must outlive the
    // returned TJpegBytes; each piece is checked again by ReadExact.
    return TJpegBytes(size_t(size), [this, offset, what](uint64_t at, uint8_t* buffer, size_t n) {
        ReadExact(offset + at, buffer, n, what);
    });
}
