#include "StartupMarks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

int MarksDescriptor()
{
    static const int fd = [] {
        const char* value = std::getenv("QUILLANE_STARTUP_MARKS");
        if (!value)
            return -1;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value, &end, 10);
        const bool number = errno == 0 && end != value && *end == '\0';
        unsetenv("QUILLANE_STARTUP_MARKS");
        // Only a descriptor the parent really handed over, never a standard stream.
        if (!number || n < 3 || n > 65535 || fcntl(int(n), F_GETFD) == -1)
            return -1;
        // Not passed on to what the player starts (the music's helpers, a browser).
        fcntl(int(n), F_SETFD, FD_CLOEXEC);
        return int(n);
    }();
    return fd;
}

} // namespace

void MarkStartup(const char* name)
{
    const int fd = MarksDescriptor();
    if (fd < 0)
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", name,
                                static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    if (n > 0 && n < int(sizeof line)) {
        [[maybe_unused]] const ssize_t written = write(fd, line, size_t(n));
    }
}
