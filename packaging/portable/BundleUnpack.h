#pragma once
// Unpacks the bundle carried by a portable player into the cache.
#include <cstdint>
#include <ctime>
#include <string>

#include "BundleFormat.h"

namespace portable {

// The cache entry's name for a bundle: its hash in 16 hex digits.
std::string EntryName(const bundle::THeader& header);

// The cache entry a start runs the player from.
struct TEntryUse {
    std::string path;
    bool fresh = false;         // unpacked by this start
    struct timespec lastUse[2]; // its access and modification times before this start marked it
};

// Makes sure cacheDir/EntryName(header) holds the bundle found at `offset` of the
// open file `fd`, and returns it. An entry that CheckEntry finds whole is used as it
// is (and marked as used now); one that is missing or damaged is unpacked into a
// fresh ".unpack-" directory beside it and put in its place in one step, so a reader
// sees a whole copy or nothing; a damaged one is never marked. When another start put
// its own whole copy in first, that one is used and ours removed. Throws
// ECachePlaceError when the entry is not safe to run (another user could have changed
// it, see CheckEntry) or the cache cannot be written (a full disk), std::runtime_error
// for a damaged bundle; either way leaves nothing of its own behind.
TEntryUse UnpackBundle(int fd, uint64_t offset, const bundle::THeader& header, const std::string& cacheDir,
                       unsigned uid);

// After the player could not be started from the entry: a copy this start made is
// removed, one it found gets back the times it had, so that it ages out as unused.
void ForgetUse(const TEntryUse& use);

// Decompresses and writes the entries into the existing, empty directory `dir`,
// checking the bundle's hash. Throws std::runtime_error; the caller removes `dir`.
void UnpackInto(int fd, uint64_t offset, const bundle::THeader& header, const std::string& dir);

} // namespace portable
