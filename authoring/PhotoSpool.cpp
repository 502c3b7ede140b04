/*
 * Appends blocks of bytes to an unnamed file and reads them back by offset. Put writes each block
 * at the current end, moves m_end past it and returns where it starts; Get reads a given number of
 * bytes from such an offset. Both loop until the whole block has moved, retrying calls that a
 * signal interrupted.
 */
#include "PhotoSpool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "FileError.h"

TPhotoSpool::TPhotoSpool(const std::string& folder)
{
    // The album's folder is tried first (the current folder when none is given), then TMPDIR, or
    // /tmp when TMPDIR is unset or empty.
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        const char* tmp = std::getenv("TMPDIR");
        m_fd = ::open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (m_fd < 0)
        throw EFileError("no room for converted photos in " + folder + " nor the temporary folder: " +
                         std::strerror(errno));
}

TPhotoSpool::~TPhotoSpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

uint64_t TPhotoSpool::Put(const std::vector<uint8_t>& bytes)
{
    const uint64_t at = m_end;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also throws, so the loop cannot spin without progress.
        if (n <= 0)
            throw EFileError(std::string("converted photos cannot be kept for writing: ") + std::strerror(errno));
        done += size_t(n);
    }
    // The end moves only after the whole block is written, so after a throw the next Put writes
    // over the partial bytes.
    m_end += bytes.size();
    return at;
}

std::vector<uint8_t> TPhotoSpool::Get(uint64_t at, size_t size) const
{
    std::vector<uint8_t> bytes(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, bytes.data() + done, size - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Reading zero bytes means the file ends before at + size.
        if (n <= 0)
            throw EFileError(std::string("converted photos cannot be read back: ") +
                             (n == 0 ? "the file is short" : std::strerror(errno)));
        done += size_t(n);
    }
    return bytes;
}
