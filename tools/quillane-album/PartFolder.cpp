/*
 * Builds a folder inside a hidden part-folder beside its target and moves it into place with one
 * rename, or removes it on destruction without a commit. The constructor makes the part-folder and
 * registers the NUL-separated removal list with TInterruptCleanup before making any subfolder, so
 * a signal from then on removes what was written. Write creates each file with O_EXCL, and Commit
 * swaps the part-folder in and unregisters the list; the cleanup holds one list at a time.
 */
#include "PartFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "FileError.h"
#include "InterruptCleanup.h"

namespace {

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TPartFolder::TPartFolder(const std::string& path, const std::vector<std::string>& folders,
                         const std::vector<std::string>& files)
    : m_path(path)
{
    // For out/site the template is out/.site.part-XXXXXX, in the target's own folder, which keeps
    // the final rename on one file system.
    std::string partTemplate = FolderOf(path) + "/." + NameOf(path) + ".part-XXXXXX";
    if (!::mkdtemp(partTemplate.data()))
        throw EFileError("cannot write " + path + ": " + std::strerror(errno), errno);
    m_partPath = partTemplate;
    // Files, then the subfolders, deepest first, then the part-folder itself.
    for (const std::string& name : files)
        m_paths += PathOf(name) + '\0';
    // Subfolders are listed in reverse of the order given, so one given after its parent is
    // removed before it.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        m_paths += PathOf(*it) + "/" + '\0';
    m_paths += m_partPath + "/" + '\0';
    TInterruptCleanup::Instance().FolderBegan(m_paths.c_str());
    for (const std::string& name : folders)
        if (::mkdir(PathOf(name).c_str(), 0777) != 0)
            throw EFileError("cannot write " + path + ": " + std::strerror(errno), errno);
}

TPartFolder::~TPartFolder()
{
    if (m_partPath.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_partPath, ignored);
    TInterruptCleanup::Instance().FolderEnded();
}

void TPartFolder::Write(const std::string& name, std::string_view bytes)
{
    // O_EXCL refuses a name already written, so each name is written once.
    const int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFileError("cannot write " + m_path + ": " + std::strerror(errno), errno);
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes with bytes still to go is taken as a full disk, so the loop
            // cannot spin.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw EFileError("cannot write " + m_path + ": " + std::strerror(error), error);
        }
        at += size_t(n);
    }
    if (::close(fd) != 0)
        throw EFileError("cannot write " + m_path + ": " + std::strerror(errno), errno);
}

void TPartFolder::Commit()
{
    // mkdtemp made it 0700: a site is for others to read.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(m_partPath.c_str(), 0777 & ~mask);
    // One step: the target is the old folder or the new one at every moment.
    if (::renameat2(AT_FDCWD, m_partPath.c_str(), AT_FDCWD, m_path.c_str(), RENAME_EXCHANGE) == 0) {
        // Unregistered before the removal, as the list's names now lie in the swapped-out target
        // or in the new folder.
        TInterruptCleanup::Instance().FolderEnded(); // its names are the new folder's now
        std::error_code ignored;
        std::filesystem::remove_all(m_partPath, ignored); // the old one, swapped out
        m_partPath.clear();
        return;
    }
    // ENOENT means there is no target to swap with, so a plain rename puts the part-folder there;
    // any other error is thrown.
    if (errno != ENOENT || ::rename(m_partPath.c_str(), m_path.c_str()) != 0)
        throw EFileError("cannot write " + m_path + ": " + std::strerror(errno), errno);
    TInterruptCleanup::Instance().FolderEnded();
    m_partPath.clear();
}
