#include "FileBytes.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "RegularFile.h"

TFileBytes::TFileBytes(const std::string& path, const std::string& what, uint64_t maxBytes)
    : m_path(path), m_what(what), m_fd(OpenRegularFile(path, what, maxBytes, m_size))
{
    try {
        m_head.resize(std::min(m_size, HeadBytes));
        ReadFileAt(m_fd, 0, m_head.data(), m_head.size(), what, path);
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
        ReadFileAt(m_fd, offset, buffer, n, m_what, m_path);
    });
}
