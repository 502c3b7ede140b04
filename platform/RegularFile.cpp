#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"

uint64_t FileSize(const std::string& path, const std::string& what)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EFileError(what + " " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw EFileError(what + " " + path + " is not a regular file");
    return uint64_t(st.st_size);
}

int OpenRegularFile(const std::string& path, const std::string& what, size_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFileError(what + " " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFileError(what + " " + path + " is not a regular file");
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

void ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EFileError(what + " " + path + ": " + (got < 0 ? std::strerror(errno) : "changed while reading"));
        done += size_t(got);
    }
}

void ReadFileInto(const std::string& path, const std::string& what, const std::function<uint8_t*(size_t)>& place)
{
    size_t size = 0;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{OpenRegularFile(path, what, size)};
    ReadFileAt(closer.fd, 0, place(size), size, what, path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& what)
{
    std::vector<uint8_t> data;
    ReadFileInto(path, what, [&](size_t size) {
        data.resize(size);
        return data.data();
    });
    return data;
}
