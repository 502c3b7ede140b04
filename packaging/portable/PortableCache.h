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
// session's runtime directory, then the shared temporary directory. `shared` marks a
// place other users can write to: there only a directory this user owns, with mode
// 0700 and not through a symbolic link, is accepted.
struct TCachePlace {
    std::string path;
    bool shared = false;
};

// getenv-like lookup, so tests can pass their own environment.
using TEnvLookup = const char* (*)(const char*);
std::vector<TCachePlace> CachePlaces(TEnvLookup env, unsigned uid);

// Creates the place's directory (mode 0700) when missing and checks it as above.
// Returns an empty string when it is usable, else why not.
std::string PrepareCacheDir(const TCachePlace& place, unsigned uid);

// A failure of the place itself (cannot write there, a full disk, cannot run programs
// from there): another place may serve. Anything else (a damaged bundle) is not.
class ECachePlaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls `use` with each usable place in turn until one call returns normally: a place
// that is refused, or where `use` throws ECachePlaceError, gives way to the next. When
// none serves, throws std::runtime_error listing why for each place.
void UseCacheDir(const std::vector<TCachePlace>& places, unsigned uid,
                 const std::function<void(const std::string& dir)>& use);

// Entries are the cache's bundles; names starting with ".unpack-" are unpacks in
// progress or left behind by an interrupted one.
constexpr const char* kUnpackPrefix = ".unpack-";

// Removes what is no longer needed: unpacks older than `staleUnpack` seconds (a live
// one takes a few seconds) and bundles other than `keep` not used for `unused`
// seconds (each start touches its bundle). A bundle is renamed out of the way before
// it is removed, so no album ever starts from a half-removed one.
void PruneCache(const std::string& cacheDir, const std::string& keep, std::time_t now,
                std::time_t staleUnpack = 3600, std::time_t unused = 30 * 24 * 3600);

// Removes a directory tree without following symbolic links; true when it is gone.
bool RemoveTree(const std::string& path);

} // namespace portable
