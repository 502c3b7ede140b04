/*
 * Picks, prepares and tidies a per-user directory for unpacked bundles. CachePlaces turns the
 * environment into an ordered list of candidate places. UseCacheDir walks that list, vets each
 * place with PrepareCacheDir and hands the first usable one to the caller's callback; a refusal or
 * an ECachePlaceError moves it on to the next place. PruneCache runs against a chosen directory
 * and clears out leftover unpacks and long-unused bundles through RemoveTree, which never follows
 * symbolic links.
 */
#include "PortableCache.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "CacheLock.h"
#include "EntryCheck.h"

namespace portable {

namespace {

bool Absolute(const char* p)
{
    // A null result from the lookup and a relative value such as "cache" both give false, so such
    // a variable is skipped as if it were unset.
    return p && p[0] == '/';
}

// mkdir -p for the parents of the cache directory (~/.cache may not exist yet).
void MakeParents(const std::string& path)
{
    // The search starts at index 1 so the root is never made; for "/home/u/.cache/quillane" it
    // makes "/home", "/home/u" and "/home/u/.cache", and PrepareCacheDir makes the last part.
    // Failures here are ignored because parents usually exist already; any real problem shows up
    // at the final mkdir.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

} // namespace

std::vector<TCachePlace> CachePlaces(TEnvLookup env, unsigned uid)
{
    std::vector<TCachePlace> places;
    // Only one of XDG_CACHE_HOME and HOME yields a place, and XDG_CACHE_HOME wins when both are
    // absolute.
    if (Absolute(env("XDG_CACHE_HOME")))
        places.push_back({std::string(env("XDG_CACHE_HOME")) + "/quillane", false});
    else if (Absolute(env("HOME")))
        places.push_back({std::string(env("HOME")) + "/.cache/quillane", false});
    if (Absolute(env("XDG_RUNTIME_DIR")))
        places.push_back({std::string(env("XDG_RUNTIME_DIR")) + "/quillane", false});
    // This fallback is always added and always last, kept apart per user by the uid.
    places.push_back({"/tmp/quillane-" + std::to_string(uid), true});
    return places;
}

std::string PrepareCacheDir(const TCachePlace& place, unsigned uid)
{
    if (const size_t bad = place.path.find_first_of(":;$"); bad != std::string::npos)
        return std::string("its path holds a '") + place.path[bad] +
               "', which a library search path would split or expand";
    if (!place.shared)
        MakeParents(place.path);
    // EEXIST is accepted because an existing directory goes through the same checks as one just
    // made.
    if (::mkdir(place.path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::strerror(errno);
    struct stat st {};
    // In a shared directory a symbolic link may have been planted by someone else.
    if ((place.shared ? ::lstat(place.path.c_str(), &st) : ::stat(place.path.c_str(), &st)) != 0)
        return std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "a symbolic link, not a directory of this user's";
    if (!S_ISDIR(st.st_mode))
        return "not a directory";
    if (std::string why = WhyNotPrivate(st, uid); !why.empty())
        return why;
    // Only shared places need exactly 0700: mode 0750 under /tmp is refused here, while in a
    // private place only WhyNotPrivate judges it.
    if (place.shared && (st.st_mode & 07777) != 0700)
        return "open to other users";
    if (::access(place.path.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

bool MountedNoExec(const std::string& dir)
{
    struct statvfs fs {};
    // A failing statvfs counts as not noexec.
    return ::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC);
}

void UseCacheDir(const std::vector<TCachePlace>& places, unsigned uid,
                 const std::function<void(const std::string& dir)>& use,
                 const std::function<void(const std::string& line)>& log)
{
    std::string refused, last;
    for (const TCachePlace& place : places) {
        // The log line is written one step late, so a reason is logged only when another place is
        // then tried; the last refusal reaches the caller through the exception.
        if (!last.empty() && log)
            log(last);
        std::string why = PrepareCacheDir(place, uid);
        if (why.empty()) {
            try {
                // Exceptions other than ECachePlaceError leave the loop unchanged and stop the
                // search.
                use(place.path);
                return;
            } catch (const ECachePlaceError& e) {
                why = e.what();
            }
        }
        last = place.path + ": " + why;
        refused += "\n  " + last;
    }
    throw std::runtime_error("no place to unpack the player into:" + refused);
}

bool RemoveTree(const std::string& path)
{
    auto removeOne = [](const char* p, const struct stat*, int flag, struct FTW*) {
        // Thanks to FTW_DEPTH, FTW_DP marks a directory whose contents are already gone;
        // everything else, links included under FTW_PHYS, is unlinked, so link targets are
        // untouched. A nonzero return stops the walk.
        return (flag == FTW_DP ? ::rmdir(p) : ::unlink(p)) == 0 ? 0 : -1;
    };
    const int rc = ::nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
    // A tree that is already missing counts as removed.
    return rc == 0 || errno == ENOENT;
}

void PruneCache(const std::string& cacheDir, const std::string& keep, std::time_t now, std::time_t staleUnpack,
                std::time_t unused)
{
    // Held alone, no unpack is under way: every one there was left by a writer that is
    // gone. Held through the removal, so no new one starts meanwhile.
    const TCacheLock alone = TCacheLock::TryExclusive(cacheDir);
    DIR* dir = ::opendir(cacheDir.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    // Hidden entries are skipped except for unpack directories. Names are gathered before any
    // removal, so renames cannot disturb readdir.
    while (dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.' || std::strncmp(e->d_name, kUnpackPrefix, std::strlen(kUnpackPrefix)) == 0)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        if (name == keep)
            continue;
        const std::string path = cacheDir + "/" + name;
        struct stat st {};
        // With lstat, an entry that is a symbolic link is skipped and not followed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // Age comes from the modification time: now 10000 and mtime 6000 give 4000, which exceeds
        // the default staleUnpack of 3600, so the unpack is removed.
        const std::time_t age = now - st.st_mtime;
        if (name.rfind(kUnpackPrefix, 0) == 0) {
            if (alone.Held() || age > staleUnpack)
                RemoveTree(path);
        } else if (age > unused) {
            // Once renamed, a removal cut short leaves something that looks like an abandoned
            // unpack, which a later prune clears; if the rename fails, the bundle stays.
            const std::string doomed = cacheDir + "/" + kUnpackPrefix + "gone-" + name;
            if (::rename(path.c_str(), doomed.c_str()) == 0)
                RemoveTree(doomed);
        }
    }
}

} // namespace portable
