#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"
#include "PartFileWatch.h"

TAtomicFile::TAtomicFile(const std::string& path, unsigned mode, IPartFileWatch* watch)
    : m_path(path), m_mode(mode), m_watch(watch)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        throw EFileError("output " + path + " names a folder, not a file");
    std::string pattern = (dir == "/" ? "" : dir) + "/." + name + ".part-XXXXXX";
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        throw EFileError("cannot write in " + dir + ": " + std::strerror(errno));
    m_partPath = pattern;
    if (m_watch)
        m_watch->Began(m_partPath);
}

TAtomicFile::~TAtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_partPath.empty()) {
        ::unlink(m_partPath.c_str());
        Forget();
    }
}

void TAtomicFile::Forget()
{
    if (m_watch)
        m_watch->Ended(m_partPath);
    m_partPath.clear();
}

void TAtomicFile::Write(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(n < 0 ? errno : EIO));
        p += n;
        size -= size_t(n);
        m_written += uint64_t(n);
    }
    // Write-behind: the bytes go on to the disk while more are made. Replacing a file by
    // rename makes ext4 send all of the new file's data at once (so that a crash cannot
    // leave it empty), and a durable commit waits for all of it; started early, little
    // is left for either. Only a request to start; failures show at the commit.
    constexpr uint64_t pushEvery = uint64_t(1) << 20;
    if (m_written - m_pushed >= pushEvery) {
        ::sync_file_range(m_fd, off_t(m_pushed), off_t(m_written - m_pushed), SYNC_FILE_RANGE_WRITE);
        m_pushed = m_written;
    }
}

void TAtomicFile::Commit(bool durable)
{
    if (::fchmod(m_fd, m_mode) != 0 || (durable && ::fsync(m_fd) != 0))
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(errno));
    if (::close(m_fd) != 0) {
        m_fd = -1;
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(errno));
    }
    m_fd = -1;
    if (::rename(m_partPath.c_str(), m_path.c_str()) != 0)
        throw std::runtime_error("cannot create " + m_path + ": " + std::strerror(errno));
    Forget();
}
