/*
 * Opens and reads regular files, and refuses anything else or anything larger than the caller's
 * limit with an EFileError naming what it is. OpenRegularFile opens without blocking and then
 * checks the descriptor it got through CheckRegular. ReadFileAt loops until exactly n bytes
 * arrive. The whole-file and file-start readers close their descriptor through a guard even when
 * something throws. FileSize makes the same checks on a path with stat.
 */
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"

namespace {

// The checks OpenRegularFile and FileSize share, on what stat found.
void CheckRegular(const struct stat& st, const std::string& path, const std::string& what, uint64_t maxBytes)
{
    if (!S_ISREG(st.st_mode))
        throw EFileError(what + " " + path + " is " + FileTypeName(st.st_mode) + ", not a regular file");
    if (uint64_t(st.st_size) > maxBytes) {
        // A limit of 2^31 bytes gives mib 2048, shown as "2 GiB"; 1536 MiB is not a whole number
        // of GiB and stays "1536 MiB".
        const uint64_t mib = maxBytes >> 20;
        throw EFileError(what + " " + path + " is too large: " + std::to_string(st.st_size) + " bytes (at most " +
                         (mib >= 1024 && mib % 1024 == 0 ? std::to_string(mib / 1024) + " GiB"
                                                          : std::to_string(mib) + " MiB") +
                         ")");
    }
}

} // namespace

const char* FileTypeName(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

uint64_t FileSize(const std::string& path, const std::string& what, uint64_t maxBytes)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes with its target's size.
    if (::stat(path.c_str(), &st) != 0)
        throw EFileError(what + " " + path + ": " + std::strerror(errno));
    CheckRegular(st, path, what, maxBytes);
    return uint64_t(st.st_size);
}

int OpenRegularFile(const std::string& path, const std::string& what, uint64_t maxBytes, size_t& size)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer, perhaps for ever; the
    // type is known only once it is open (a stat before would race with a rename).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // errno is saved first, since building the message may change it; the code travels with
        // the exception.
        const int error = errno;
        throw EFileError(what + " " + path + ": " + std::strerror(error), error);
    }
    struct stat st {};
    // Any failure after open must close the descriptor before rethrowing, or it would stay open.
    try {
        if (::fstat(fd, &st) != 0)
            throw EFileError(what + " " + path + ": " + std::strerror(errno));
        CheckRegular(st, path, what, maxBytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::fcntl(fd, F_SETFL, 0); // a regular file's reads ignore the flag; cleared all the same
    size = static_cast<size_t>(st.st_size);
    return fd;
}

void ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path)
{
    size_t done = 0;
    while (done < n) {
        // pread leaves the descriptor's offset alone. A short read continues where it stopped:
        // with n = 100 and 60 bytes got, the next pread asks for 40 at offset + 60.
        const ssize_t got = ::pread(fd, buffer + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended before n bytes, so it shrank after its size was
        // taken.
        if (got <= 0)
            throw EFileError(what + " " + path + ": " + (got < 0 ? std::strerror(errno) : "changed while reading"));
        done += size_t(got);
    }
}

void ReadFileInto(const std::string& path, const std::string& what, uint64_t maxBytes,
                  const std::function<uint8_t*(size_t)>& place)
{
    size_t size = 0;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{OpenRegularFile(path, what, maxBytes, size)};
    // place is called with the size found at open, before any byte is read; for an empty file
    // nothing is read.
    ReadFileAt(closer.fd, 0, place(size), size, what, path);
}

std::vector<uint8_t> ReadFileStart(const std::string& path, const std::string& what, uint64_t maxBytes,
                                   size_t headBytes, uint64_t& size)
{
    size_t fileSize = 0;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{OpenRegularFile(path, what, maxBytes, fileSize)};
    std::vector<uint8_t> head(std::min(fileSize, headBytes));
    ReadFileAt(closer.fd, 0, head.data(), head.size(), what, path);
    // size is set only after the read succeeds, so a throw leaves the caller's value as it was.
    size = fileSize;
    return head;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& what, uint64_t maxBytes)
{
    std::vector<uint8_t> data;
    ReadFileInto(path, what, maxBytes, [&](size_t size) {
        data.resize(size);
        return data.data();
    });
    return data;
}
