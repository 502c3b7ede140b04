#pragma once
// The list of what an unpacked cache entry holds, written by the unpack as the entry's
// last file: every directory and file the bundle lists, with each file's size, the
// inode and change time it got, and for the code a check sum of its contents. A start
// compares the entry with it (CheckEntry) instead of reading the bundle again.
#include <cstdint>
#include <string>
#include <vector>

namespace portable {

struct TManifestItem {
    char kind = 0;          // 'd' directory, 'f' file
    uint32_t mode = 0;      // as unpacked
    uint64_t size = 0;      // a file's bytes
    uint64_t inode = 0;     // a file's inode and change time once written: any later
    int64_t ctimeSec = 0;   // write, truncation or replacement moves one of them
    int64_t ctimeNsec = 0;
    bool hashed = false;    // the contents are checked at every start
    uint64_t hash = 0;      // TXxh64 of the contents, when hashed
    std::string path;       // relative to the entry
};

struct TEntryManifest {
    uint64_t bundleHash = 0; // the bundle the entry was unpacked from
    std::vector<TManifestItem> items;
};

// The manifest's name in the entry; the bundle's own names never start with a dot.
constexpr const char* kManifestName = ".quillane-entry";

// Whether a file's contents are checked at every start: the program, the loader and
// the libraries (bin/, lib/, plugins/), up to 16 MiB each: 62 MB, the whole check about
// 12 ms on a warm cache (bench/entry_check_bench). The one larger library, ICU's 31 MB of
// data tables, and the data in share/ are checked by size, inode and change time only.
bool ContentChecked(const std::string& path, uint64_t size);

std::string EncodeManifest(const TEntryManifest& manifest);

// False when the bytes are no whole manifest (cut short, damaged, of another version).
bool DecodeManifest(const std::string& bytes, TEntryManifest& manifest);

} // namespace portable
