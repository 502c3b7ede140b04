#pragma once
// Whether a start may run the player from a cache entry as it stands.
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace portable {

struct TEntryVerdict {
    enum EState {
        kWhole,     // trusted, and as its manifest says
        kMissing,   // no entry there
        kDamaged,   // trusted, but not as unpacked: unpack it again
        kUntrusted, // another user could have changed it: not to be run, nor touched
    };
    EState state = kMissing;
    std::string reason; // what was found, for the log and the error message
};

// Why another user could change what `st` describes, or empty when only `uid` can:
// it must belong to `uid` and be writable neither by its group nor by others.
std::string WhyNotPrivate(const struct stat& st, unsigned uid);

// Checks the entry against the manifest it was unpacked with (EntryManifest.h). It is
// trusted when the entry, its manifest and every directory and file the manifest lists
// are private to `uid` (WhyNotPrivate); whole when it is the unpack of `bundleHash` and
// every listed item is there, of its kind, with its size, inode and change time, and
// the contents of its code match their check sums. Nothing is followed through a
// symbolic link. Untrusted wins over damaged: damage in what others could write says
// nothing.
TEntryVerdict CheckEntry(const std::string& entry, unsigned uid, uint64_t bundleHash);

} // namespace portable
