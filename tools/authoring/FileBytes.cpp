#include "FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ToolSupport.h"

namespace {

// Reads exactly n bytes at offset, or throws naming the file.
void ReadAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EToolError(what + " " + path + ": " + (got < 0 ? std::strerror(errno) : "changed while reading"));
        done += size_t(got);
    }
}

} // namespace

TFileBytes::TFileBytes(const std::string& path, const std::string& what) : m_path(path), m_what(what)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw EToolError(what + " " + path + ": " + std::strerror(errno));
    try {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw EToolError(what + " " + path + " is not a regular file");
        m_size = size_t(st.st_size);
        m_head.resize(std::min(m_size, HeadBytes));
        ReadAt(m_fd, 0, m_head.data(), m_head.size(), what, path);
    } catch (...) {
        ::close(m_fd); // a constructor that throws gets no destructor
        throw;
    }
}

TFileBytes::~TFileBytes() { ::close(m_fd); }

TJpegBytes TFileBytes::Jpeg() const
{
    return TJpegBytes(m_size, [this](uint64_t offset, uint8_t* buffer, size_t n) {
        // The head is at hand already: most of a small photo, the markers of a big one.
        if (offset + n <= m_head.size()) {
            std::memcpy(buffer, m_head.data() + offset, n);
            return;
        }
        ReadAt(m_fd, offset, buffer, n, m_what, m_path);
    });
}
