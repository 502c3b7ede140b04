/*
 * Takes a flock on the place's ".lock" file: shared and waiting, or exclusive and not waiting.
 * When the file cannot be opened or locked, the TCacheLock holds -1, which Held() reports.
 */
#include "CacheLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace portable {

namespace {

int Lock(const std::string& cacheDir, int how)
{
    // Read-write: a network file system locks only what it may write.
    const int fd = ::open((cacheDir + "/.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int rc;
    // The lock is retried only when a signal interrupts it. Any other failure closes the
    // descriptor and gives -1, including EWOULDBLOCK when LOCK_NB meets another hold.
    while ((rc = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TCacheLock TCacheLock::Shared(const std::string& cacheDir)
{
    return TCacheLock(Lock(cacheDir, LOCK_SH));
}

TCacheLock TCacheLock::TryExclusive(const std::string& cacheDir)
{
    return TCacheLock(Lock(cacheDir, LOCK_EX | LOCK_NB));
}

TCacheLock::TCacheLock(TCacheLock&& other) noexcept : m_fd(other.m_fd)
{
    // The source is left with -1, so only one destructor closes the descriptor and drops the hold.
    other.m_fd = -1;
}

TCacheLock::~TCacheLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace portable
