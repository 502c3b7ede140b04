#pragma once
// Where the launcher keeps unpacked bundles, one directory per bundle named by its
// hash, shared by every album made with the same build.
#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace portable {

// The places to try, best first: the user's cache ($XDG_CACHE_HOME or ~/.cache), the
// session's runtime directory, then the shared temporary directory. A place is used
// only when it belongs to this user and no other user can write to it. `shared` marks
// a place inside a directory other users can write to: there only a directory with
// mode 0700, not reached through a symbolic link, is accepted.
struct TCachePlace {
    std::string path;
    bool shared = false;
};

// getenv-like lookup, so tests can pass their own environment.
using TEnvLookup = const char* (*)(const char*);
std::vector<TCachePlace> CachePlaces(TEnvLookup env, unsigned uid);

// Creates the place's directory (mode 0700) when missing and checks it as above. A
// path with a character that a search path list takes as a separator or expands (':'
// ';' '$') is refused before anything is made: the loader and Qt would read the part
// after it as another folder, and take the system's libraries. Returns an empty string
// when the place is usable, else why not.
std::string PrepareCacheDir(const TCachePlace& place, unsigned uid);

// Whether the directory's file system is mounted noexec: no program starts from there.
bool MountedNoExec(const std::string& dir);

// A failure of the place itself (cannot write there, a full disk, cannot run programs
// from there): another place may serve. Anything else (a damaged bundle) is not.
class ECachePlaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls `use` with each usable place in turn until one call returns normally: a place
// that is refused, or where `use` throws ECachePlaceError, gives way to the next, and
// `log` is told why ("PLACE: why") before the next is tried. When none serves, throws
// std::runtime_error listing why for each place.
void UseCacheDir(const std::vector<TCachePlace>& places, unsigned uid,
                 const std::function<void(const std::string& dir)>& use,
                 const std::function<void(const std::string& line)>& log = {});

// Entries are the cache's bundles; names starting with ".unpack-" are unpacks in
// progress or left behind by an interrupted one.
constexpr const char* kUnpackPrefix = ".unpack-";

// Removes what is no longer needed: unpacks left by a writer that is gone (proven by
// holding the place's TCacheLock alone; where that cannot be had, unpacks older than
// `staleUnpack` seconds, as a live one takes a few seconds) and bundles other than
// `keep` not used for `unused` seconds (each start that runs a bundle touches it). A
// bundle is renamed out of the way before it is removed, so no album ever starts from
// a half-removed one.
void PruneCache(const std::string& cacheDir, const std::string& keep, std::time_t now,
                std::time_t staleUnpack = 3600, std::time_t unused = 30 * 24 * 3600);

// Removes a directory tree without following symbolic links; true when it is gone.
bool RemoveTree(const std::string& path);

} // namespace portable
