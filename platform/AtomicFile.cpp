#include "AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"
#include "PartFileWatch.h"

namespace {

constexpr char PartMark[] = ".part-";
constexpr size_t RandomChars = 6;
// The bytes a part-file's name adds to its target's: the leading dot, the mark, the
// random characters.
constexpr size_t PartNameExtra = 1 + sizeof PartMark - 1 + RandomChars;

// Six characters that make a name no other writer is likely to pick at the same time;
// O_EXCL settles the rare clash.
std::string RandomSuffix()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t bytes[RandomChars];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        // Early in boot the pool may not be ready: the clock and this stack will do.
        uint64_t mix = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (uint64_t(::getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&mix);
        for (uint8_t& b : bytes) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            b = uint8_t(mix >> 56);
        }
    }
    std::string suffix;
    for (const uint8_t b : bytes)
        suffix += alphabet[b % (sizeof alphabet - 1)];
    return suffix;
}

// The target's name as it goes into the part-file's: whole when it fits, else cut (at
// a character boundary, so a UTF-8 name stays readable) to leave room for the rest.
std::string PartStem(const std::string& dir, const std::string& name)
{
    long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    if (name.size() + PartNameExtra <= size_t(longest) || size_t(longest) <= PartNameExtra)
        return name;
    size_t cut = size_t(longest) - PartNameExtra;
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

bool LooksLikePartFile(const char* name)
{
    const size_t n = std::strlen(name);
    if (name[0] != '.' || n < PartNameExtra + 1)
        return false;
    const char* mark = name + n - RandomChars - (sizeof PartMark - 1);
    if (std::memcmp(mark, PartMark, sizeof PartMark - 1) != 0)
        return false;
    for (const char* c = name + n - RandomChars; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// A lock on the whole file, held by the open file `fd` (not by the process: a second
// descriptor of the same file in this process, or its closing, does not touch it).
bool LockWhole(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

TAtomicFile::TAtomicFile(const std::string& path, unsigned mode, IPartFileWatch* watch)
    : m_path(path), m_watch(watch)
{
    const std::string dir = FolderOf(path);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty())
        throw EFileError("output " + path + " names a folder, not a file");
    const std::string start = (dir == "/" ? "" : dir) + "/." + PartStem(dir, name) + PartMark;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        if (attempt == 100)
            throw EFileError("cannot write in " + dir + ": no free name for a part-file");
        const std::string part = start + RandomSuffix();
        // Made with the target's mode, so the system applies the umask (or the folder's
        // default ACL) as for any new file: what is left is the target's mode.
        const int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw EFileError("cannot write in " + dir + ": " + std::strerror(errno));
        }
        if (!LockWhole(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd); // a sweep took it for a dead one in the moment before: it removes it
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd); // removed by a sweep before it was locked
            continue;
        }
        m_mode = st.st_mode & 07777;
        ::fchmod(fd, 0600); // only the writer reads a file in progress
        m_fd = fd;
        m_partPath = part;
    }
    if (m_watch)
        m_watch->Began(m_partPath);
}

TAtomicFile::~TAtomicFile()
{
    // Removed while still locked: a sweep never sees it unlocked.
    if (!m_partPath.empty()) {
        ::unlink(m_partPath.c_str());
        Forget();
    }
    if (m_fd >= 0)
        ::close(m_fd);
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
    // Closing is where some file systems (NFS) report a write that failed, so it comes
    // before the rename; a second descriptor of the same open file keeps the lock on
    // until the part-file has its final name, so no sweep takes it for a dead one.
    const int locked = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (locked < 0)
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(errno));
    const int closed = ::close(m_fd);
    const int closeError = errno;
    m_fd = locked;
    if (closed != 0)
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(closeError));
    if (::rename(m_partPath.c_str(), m_path.c_str()) != 0)
        throw std::runtime_error("cannot create " + m_path + ": " + std::strerror(errno));
    Forget();
    ::close(m_fd);
    m_fd = -1;
}

void RemoveDeadPartFiles(const std::string& folder) noexcept
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        struct stat seen {};
        if (!LooksLikePartFile(name) || ::fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock is free only when no writer holds the file open: its writer is gone.
        // Held, it is still that file under that name (not one made since in its place).
        struct stat held {}, now {};
        if (LockWhole(fd, F_RDLCK) && ::fstat(fd, &held) == 0 &&
            ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino)
            ::unlinkat(dirFd, name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}
