/*
 * Tests unpacking a bundle into a per-user cache, using the bundle and entry-check headers.
 * MakeBundle builds the bundle in memory: a header, then the zstd-compressed entry list. The
 * fixture's Write places it in a temporary file and opens `fd`. Each test then calls
 * portable::UnpackBundle with that fd, the offset, the header, the cache directory and the uid,
 * and checks the returned path and `fresh` flag, the unpacked files, and what is left in the
 * cache. Damage and trust tests change an entry between two calls, judge it with CheckEntry, and
 * expect a fresh unpack or an ECachePlaceError with an exact message. Bundles that are themselves
 * bad must throw some other runtime_error and leave nothing behind.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BundleUnpack.h"
#include "EntryCheck.h"
#include "EntryManifest.h"
#include "PortableCache.h"

namespace {

// One record of the entry list: kind 'd' for a directory or 'f' for a file. A record with kind 0
// and an empty path ends the list, which the "no end entry" case shows the unpacker requires.
struct TEntry {
    char kind;
    uint32_t mode;
    std::string path, data;
};

// A bundle as the packer writes it: header, then the zstd-compressed entry list, as
// one frame or as one frame for each piece of the list cut at `cuts` (offsets into it).
// Returns the file's bytes and the header.
std::string MakeBundle(const std::vector<TEntry>& entries, bundle::THeader& header, std::vector<size_t> cuts = {})
{
    // Each record is a 17-byte head (kind byte, mode, path length, data length, all
    // little-endian), then the path and the data. So "bin" takes 17 + 3 = 20 bytes, and the player
    // record 17 + 19 + 8 = 44, ending at 64.
    std::string raw;
    // Appends `v` as four little-endian bytes.
    auto u32 = [&raw](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            raw += char(v >> (8 * i));
    };
    for (const TEntry& e : entries) {
        raw += e.kind;
        u32(e.mode);
        u32(uint32_t(e.path.size()));
        // The data length is written as eight little-endian bytes.
        for (int i = 0; i < 8; ++i)
            raw += char(uint64_t(e.data.size()) >> (8 * i));
        raw += e.path + e.data;
    }
    std::string packed;
    // The list's end is added as a last cut, so with no cuts there is one frame for the whole
    // list. Cuts must rise and stay within the list. Equal cuts give zero-length inputs, which
    // become empty frames.
    cuts.push_back(raw.size());
    size_t from = 0;
    for (const size_t to : cuts) {
        // The buffer is sized by ZSTD_compressBound, then shrunk to the size ZSTD_compress
        // returns, at level 3.
        std::string frame(ZSTD_compressBound(to - from), '\0');
        frame.resize(ZSTD_compress(frame.data(), frame.size(), raw.data() + from, to - from, 3));
        packed += frame;
        from = to;
    }
    // The header is computed from the compressed bytes and the uncompressed length. Its hash names
    // the cache entry, as the first test checks.
    header = bundle::HeaderFor(packed.data(), packed.size(), raw.size());
    uint8_t h[bundle::kHeaderSize];
    bundle::WriteHeader(header, h);
    // The file image is the header, serialised into kHeaderSize bytes, followed directly by the
    // frames.
    return std::string(reinterpret_cast<char*>(h), sizeof h) + packed;
}

// Being 300000 bytes, its last byte is at 299999, the spot one damage case flips. It also exceeds
// the 100000-byte file size limit of the failed-write test.
const std::string kBig(300000, 'L'); // larger than one decompressor buffer

// Directories come before the files inside them, then the end record. The player is 0755 and the
// libraries 0644, so modes can be checked after the unpack.
std::vector<TEntry> PlayerEntries()
{
    return {{'d', 0755, "bin", ""},
            {'f', 0755, "bin/quillane-player", "#!player"},
            {'d', 0755, "lib", ""},
            {'f', 0644, "lib/libbig.so", kBig},
            {'f', 0644, "lib/empty", ""},
            {0, 0, "", ""}};
}

// Each test gets its own temporary directory holding the album file and a 0700 cache directory.
// TearDown closes `fd` and removes the whole tree.
struct TFixture : ::testing::Test {
    std::string dir, cache;
    int fd = -1;
    bundle::THeader header;

    void SetUp() override
    {
        // mkdtemp fills in the Xs in place, so the pattern must be a writable array, not a
        // literal.
        char pattern[] = "/tmp/quillane-unpack-test-XXXXXX";
        dir = mkdtemp(pattern);
        cache = dir + "/cache";
        mkdir(cache.c_str(), 0700);
    }
    void TearDown() override
    {
        // Loops that write several bundles close `fd` themselves and set it to -1, so it is never
        // closed twice.
        if (fd >= 0)
            close(fd);
        portable::RemoveTree(dir);
    }
    // The bundle written 5 bytes into a file (as behind a launcher); returns its offset.
    uint64_t Write(const std::string& bytes)
    {
        // The five bytes before and after the bundle mean the unpacker must honour the offset and
        // must not read to the end of the file. The value returned is past the header: the start
        // of the compressed frames. Each call reopens the same path into `fd`, so callers close
        // any earlier fd first.
        const std::string file = dir + "/album";
        std::ofstream(file, std::ios::binary) << "ELF.." << bytes << "album";
        fd = open(file.c_str(), O_RDONLY);
        return 5 + bundle::kHeaderSize;
    }
    std::vector<std::string> CacheNames() const
    {
        // Names of one or two characters that start with '.' are skipped, which covers "." and
        // "..". The order is whatever readdir gives, so only one-name lists or sizes are compared.
        std::vector<std::string> names;
        DIR* d = opendir(cache.c_str());
        while (dirent* e = readdir(d))
            if ((e->d_name[0] != '.' || std::string(e->d_name).size() > 2) && std::string(e->d_name) != ".lock")
                names.emplace_back(e->d_name); // every entry and unpack; the lock file stays
        closedir(d);
        return names;
    }
};

// Yields an empty string for a missing file, which the damage checks rely on to tell contents
// apart.
std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// stat follows links; only the permission bits are kept, and a failed stat gives 0.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// lstat reads the link itself, not its target, when the path is a symlink.
time_t Mtime(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mtime;
}

// lutimes sets both the access and modification times without following a link. The ASSERT only
// returns from this helper, not from the calling test.
void SetMtime(const std::string& path, time_t when)
{
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
}

// XOR with 0x10 flips one bit in place. The size and inode stay the same; only the bytes and the
// file's times change.
void FlipByte(const std::string& path, std::streamoff at)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    const char c = char(f.get());
    f.seekp(at);
    f.put(char(c ^ 0x10));
}

// The manifest made to agree with the entry's files as they now are: inodes, change
// times, or the bundle it names. What is left to show a change is the contents.
void RewriteManifest(const std::string& entry, const std::function<void(portable::TEntryManifest&)>& change)
{
    // The manifest must decode first; the edited one is re-encoded over it, truncating the old
    // bytes.
    const std::string path = entry + "/" + portable::kManifestName;
    portable::TEntryManifest manifest;
    ASSERT_TRUE(portable::DecodeManifest(ReadText(path), manifest));
    change(manifest);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << portable::EncodeManifest(manifest);
}

// Copies each item's current inode and change time from lstat. After this, only the contents can
// show a file was altered.
void AgreeWithFiles(portable::TEntryManifest& manifest, const std::string& entry)
{
    for (portable::TManifestItem& item : manifest.items) {
        struct stat st {};
        lstat((entry + "/" + item.path).c_str(), &st);
        item.inode = st.st_ino;
        item.ctimeSec = st.st_ctim.tv_sec;
        item.ctimeNsec = st.st_ctim.tv_nsec;
    }
}

using BundleUnpack = TFixture;

// A fresh unpack must create the entry under the bundle's hash and write every file with its mode.
// Used again, it must hand back the same entry untouched.
TEST_F(BundleUnpack, UnpacksOnceIntoAnEntryNamedByTheHashAndReusesIt)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    const portable::TEntryUse first = portable::UnpackBundle(fd, offset, header, cache, getuid());
    const std::string& entry = first.path;
    EXPECT_TRUE(first.fresh);
    // Sixteen hex digits plus the terminating NUL.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", (unsigned long long)header.hash);
    EXPECT_EQ(entry, cache + "/" + name);
    EXPECT_EQ(ReadText(entry + "/bin/quillane-player"), "#!player");
    EXPECT_EQ(ReadText(entry + "/lib/libbig.so"), kBig);
    EXPECT_EQ(ReadText(entry + "/lib/empty"), "");
    EXPECT_EQ(Mode(entry + "/bin/quillane-player"), 0755u);
    EXPECT_EQ(Mode(entry + "/lib/libbig.so"), 0644u);
    // The cache holds only the entry: no temporary unpack directory is left over.
    EXPECT_EQ(CacheNames(), std::vector<std::string>{name});

    // Used again: the same entry, untouched contents, no second unpack.
    std::ofstream(entry + "/bin/marker") << "kept";
    // The marker written into the entry survives, and `fresh` is false. Together these show the
    // entry was neither unpacked again nor wiped.
    const portable::TEntryUse again = portable::UnpackBundle(fd, offset, header, cache, getuid());
    EXPECT_EQ(again.path, entry);
    EXPECT_FALSE(again.fresh);
    EXPECT_EQ(ReadText(entry + "/bin/marker"), "kept");
}

// The packer compresses a bundle as several frames (kept apart so that unchanged ones
// need no compressing again); the unpacker reads them as one entry list wherever the
// cuts fall.
TEST_F(BundleUnpack, AListCompressedAsSeveralFramesUnpacksAsOne)
{
    // The list: "bin" at 0 (20 bytes), "bin/quillane-player" at 20 (17 + 19 + 8 bytes),
    // "lib" at 64, "lib/libbig.so" at 84 (its data from 114).
    const std::vector<std::pair<const char*, std::vector<size_t>>> cases = {
        {"at entries", {20, 64, 84}},
        {"inside a file's data", {114 + 1000, 114 + 200000}},
        {"inside an entry's head and name", {3, 30, 90}},
        {"empty frames between", {64, 64, 64}},
    };
    // Cuts at 114 + 1000 and 114 + 200000 land inside the 300000 bytes of kBig's data. Cuts 3, 30
    // and 90 fall inside record heads and names.
    for (const auto& [what, cuts] : cases) {
        const uint64_t offset = Write(MakeBundle(PlayerEntries(), header, cuts));
        const portable::TEntryUse use = portable::UnpackBundle(fd, offset, header, cache, getuid());
        EXPECT_EQ(ReadText(use.path + "/bin/quillane-player"), "#!player") << what;
        EXPECT_EQ(ReadText(use.path + "/lib/libbig.so"), kBig) << what;
        EXPECT_EQ(ReadText(use.path + "/lib/empty"), "") << what;
        // Removing the entry and closing `fd` makes the next case unpack again. A reused entry
        // would hide a bad reading of its frames.
        portable::RemoveTree(use.path);
        close(fd);
        fd = -1;
    }
}

// Each entry is first unpacked whole, then damaged as a disk, a careless hand or an
// interrupted unpack would, and left unused for long; the next start unpacks it again,
// whole, and the damaged copy is gone (never marked as used again).
TEST_F(BundleUnpack, ADamagedOrPartialEntryIsUnpackedAgain)
{
    using TDamage = std::function<void(const std::string& entry)>;
    // Each damage function receives the entry's path and changes it in place.
    struct TCase {
        const char* what;
        TDamage damage;
    };
    const std::string lib = "/lib/libbig.so";
    const TCase cases[] = {
        {"a library's bytes flipped", [&](const std::string& e) { FlipByte(e + lib, 1000); }},
        {"a library's bytes flipped under the file system (no time moves)",
         [&](const std::string& e) {
             // Flips the last byte of the library, then makes the manifest agree with the file's
             // new change time. Only a check of the contents can catch this.
             FlipByte(e + lib, 299999);
             RewriteManifest(e, [&](portable::TEntryManifest& m) { AgreeWithFiles(m, e); });
         }},
        {"the player's bytes flipped under the file system",
         [&](const std::string& e) {
             FlipByte(e + "/bin/quillane-player", 0);
             RewriteManifest(e, [&](portable::TEntryManifest& m) { AgreeWithFiles(m, e); });
         }},
        {"a file changed after it was unpacked (its change time moved)",
         [&](const std::string& e) {
             // Subtracting the bool takes one second off the recorded change time of lib/libbig.so
             // only. The file no longer matches its record although its bytes are whole.
             RewriteManifest(e, [](portable::TEntryManifest& m) {
                 for (portable::TManifestItem& item : m.items)
                     item.ctimeSec -= item.path == "lib/libbig.so";
             });
         }},
        {"a library removed", [&](const std::string& e) { unlink((e + lib).c_str()); }},
        {"a library cut short", [&](const std::string& e) { truncate((e + lib).c_str(), 1000); }},
        {"a library grown", [&](const std::string& e) { std::ofstream(e + lib, std::ios::app) << "x"; }},
        {"a library replaced by another of its size",
         [&](const std::string& e) {
             // The new file has the same size but a new inode and other bytes.
             unlink((e + lib).c_str());
             std::ofstream(e + lib, std::ios::binary) << std::string(kBig.size(), 'M');
         }},
        {"a library replaced by a link to a whole copy",
         [&](const std::string& e) {
             // The link points at a copy with the right bytes, so only the link itself can mark
             // the entry damaged.
             std::ofstream(dir + "/copy.so", std::ios::binary) << kBig;
             unlink((e + lib).c_str());
             symlink((dir + "/copy.so").c_str(), (e + lib).c_str());
         }},
        {"an empty file removed", [&](const std::string& e) { unlink((e + "/lib/empty").c_str()); }},
        {"a directory replaced by a file",
         [&](const std::string& e) {
             // A plain file now stands where the bin directory was.
             portable::RemoveTree(e + "/bin");
             std::ofstream(e + "/bin") << "x";
         }},
        {"the entry replaced by a link to a whole copy",
         [&](const std::string& e) {
             // The whole entry now resolves through a symlink to an intact copy.
             rename(e.c_str(), (dir + "/moved").c_str());
             symlink((dir + "/moved").c_str(), e.c_str());
         }},
        {"no list of its files (an interrupted unpack, an older launcher)",
         [&](const std::string& e) { unlink((e + "/" + portable::kManifestName).c_str()); }},
        {"its list of files damaged",
         [&](const std::string& e) { FlipByte(e + "/" + portable::kManifestName, 30); }},
        {"its list of files cut short",
         [&](const std::string& e) { truncate((e + "/" + portable::kManifestName).c_str(), 40); }},
        {"the list of another bundle",
         [&](const std::string& e) { RewriteManifest(e, [](portable::TEntryManifest& m) { m.bundleHash ^= 1; }); }},
    };
    // One bundle serves every case; each case starts from an empty cache.
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    for (const TCase& c : cases) {
        portable::RemoveTree(cache);
        mkdir(cache.c_str(), 0700);
        const std::string entry = portable::UnpackBundle(fd, offset, header, cache, getuid()).path;
        // The entry must be whole before the damage, or the damage check would prove nothing.
        ASSERT_EQ(portable::CheckEntry(entry, getuid(), header.hash).state, portable::TEntryVerdict::kWhole);
        c.damage(entry);
        const portable::TEntryVerdict found = portable::CheckEntry(entry, getuid(), header.hash);
        EXPECT_EQ(found.state, portable::TEntryVerdict::kDamaged) << c.what << ": " << found.reason;
        // Ageing the entry makes the later check meaningful: a real unpack must leave a newer
        // time.
        SetMtime(entry, 1000000000);

        const portable::TEntryUse use = portable::UnpackBundle(fd, offset, header, cache, getuid());
        EXPECT_EQ(use.path, entry) << c.what;
        // `fresh` must be true: the damaged entry was replaced, not reused.
        EXPECT_TRUE(use.fresh) << c.what;
        EXPECT_EQ(ReadText(entry + lib), kBig) << c.what;
        EXPECT_EQ(ReadText(entry + "/bin/quillane-player"), "#!player") << c.what;
        EXPECT_EQ(portable::CheckEntry(entry, getuid(), header.hash).state, portable::TEntryVerdict::kWhole) << c.what;
        EXPECT_GT(Mtime(entry), 1000000000) << c.what;
        // Only the entry's own name remains; neither the damaged copy nor any temporary survives.
        EXPECT_EQ(CacheNames(), std::vector<std::string>{portable::EntryName(header)}) << c.what;
    }
}

// The player could not be started from the entry (a place where programs may not run):
// a copy made for this start goes, one found there keeps the times it had, so it ages
// out as unused.
TEST_F(BundleUnpack, AStartThatFailedLeavesNoMarkOfUse)
{
    // ForgetUse on a freshly made entry removes it, leaving the cache empty.
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    const portable::TEntryUse made = portable::UnpackBundle(fd, offset, header, cache, getuid());
    ASSERT_TRUE(made.fresh);
    portable::ForgetUse(made);
    EXPECT_TRUE(CacheNames().empty());

    const std::string entry = portable::UnpackBundle(fd, offset, header, cache, getuid()).path;
    // The found entry is aged first. The use then moves its time forward, and ForgetUse must put
    // back exactly the old time.
    SetMtime(entry, 1000000000);
    const portable::TEntryUse found = portable::UnpackBundle(fd, offset, header, cache, getuid());
    ASSERT_FALSE(found.fresh);
    EXPECT_GT(Mtime(entry), 1000000000);
    portable::ForgetUse(found);
    EXPECT_EQ(Mtime(entry), 1000000000);
    EXPECT_EQ(CacheNames(), std::vector<std::string>{portable::EntryName(header)});
}

// An entry that another user could have changed is neither run nor touched: the start
// gives way to the next cache place, naming what it found.
struct TTrustCase {
    const char* what;
    std::function<void(const std::string& entry)> change;
    std::string reason;
};

// For each case: a fresh entry, the change, an old time, then a second unpack that must throw
// ECachePlaceError. The entry must keep its old time and its library size, with no second copy
// made. A call that does not throw is recorded as a failure, and the later checks still run.
void ExpectDistrusted(TFixture& t, uint64_t offset, const std::vector<TTrustCase>& cases)
{
    for (const TTrustCase& c : cases) {
        portable::RemoveTree(t.cache);
        mkdir(t.cache.c_str(), 0700);
        const std::string entry = portable::UnpackBundle(t.fd, offset, t.header, t.cache, getuid()).path;
        c.change(entry);
        SetMtime(entry, 1000000000);
        try {
            portable::UnpackBundle(t.fd, offset, t.header, t.cache, getuid());
            ADD_FAILURE() << c.what << ": used";
        } catch (const portable::ECachePlaceError& e) {
            EXPECT_EQ(std::string(e.what()), "the copy of the player " + entry + " is not safe to run: " + c.reason)
                << c.what;
        }
        EXPECT_EQ(Mtime(entry), 1000000000) << c.what << ": marked as used";
        EXPECT_EQ(ReadText(entry + "/lib/libbig.so").size(), kBig.size()) << c.what << ": touched";
        EXPECT_EQ(t.CacheNames(), std::vector<std::string>{portable::EntryName(t.header)}) << c.what;
    }
}

TEST_F(BundleUnpack, AnEntryOthersCanWriteIsNotUsed)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    // An empty `rel` targets the entry directory itself.
    const auto chmodTo = [](const char* rel, mode_t mode) {
        return [=](const std::string& e) { chmod((e + rel).c_str(), mode); };
    };
    ExpectDistrusted(*this, offset,
                     {{"the entry open to all", chmodTo("", 0777), "open to other users"},
                      {"the entry open to its group", chmodTo("", 0775), "open to other users"},
                      {"a directory in it open to all", chmodTo("/lib", 0777), "lib: open to other users"},
                      {"a file in it open to all", chmodTo("/lib/libbig.so", 0666), "lib/libbig.so: open to other users"},
                      {"its list of files open to all", chmodTo("/.quillane-entry", 0666),
                       ".quillane-entry: open to other users"}});
}

TEST_F(BundleUnpack, AnEntryWithAnythingOfAnotherUserIsNotUsed)
{
    // lchown to another uid needs root; without it the test is skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root (CI runs as root)";
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    // The uid need not exist: lchown and chown take numeric ids.
    const uid_t other = getuid() + 4242;
    const auto chownTo = [other](const char* rel) {
        return [=](const std::string& e) { ASSERT_EQ(lchown((e + rel).c_str(), other, other), 0); };
    };
    ExpectDistrusted(*this, offset,
                     {{"the entry of another user", chownTo(""), "owned by another user"},
                      {"a directory of another user", chownTo("/lib"), "lib: owned by another user"},
                      {"a library planted by another user",
                       [&](const std::string& e) {
                           // The planted library has the right bytes and size. Only its owner
                           // marks it as untrusted.
                           unlink((e + "/lib/libbig.so").c_str());
                           std::ofstream(e + "/lib/libbig.so", std::ios::binary) << kBig;
                           ASSERT_EQ(chown((e + "/lib/libbig.so").c_str(), other, other), 0);
                       },
                       "lib/libbig.so: owned by another user"},
                      {"its list of files of another user", chownTo("/.quillane-entry"),
                       ".quillane-entry: owned by another user"}});
}

TEST_F(BundleUnpack, DamagedBundlesFailAndLeaveNothing)
{
    struct TCase {
        const char* what;
        std::vector<TEntry> entries;
        // A corrupt offset counts from the start of the compressed frames, just past the header.
        int corrupt; // flip a byte of the compressed data (-1: none), or cut it short (-2)
    };
    const TCase cases[] = {
        {"a name that climbs out", {{'f', 0644, "../escaped", "x"}, {0, 0, "", ""}}, -1},
        {"an absolute name", {{'f', 0644, "/tmp/escaped", "x"}, {0, 0, "", ""}}, -1},
        {"a name given twice", {{'f', 0644, "a", "x"}, {'f', 0644, "a", "y"}, {0, 0, "", ""}}, -1},
        {"an unknown kind", {{'l', 0644, "a", "b"}, {0, 0, "", ""}}, -1},
        {"no end entry", {{'f', 0644, "a", "x"}}, -1},
        {"a flipped byte", PlayerEntries(), 40},
        {"cut short", PlayerEntries(), -2},
    };
    for (const TCase& c : cases) {
        std::string bytes = MakeBundle(c.entries, header);
        if (c.corrupt >= 0)
            bytes[bundle::kHeaderSize + size_t(c.corrupt)] ^= 0x20;
        if (c.corrupt == -2)
            bytes.resize(bytes.size() / 2);
        // Write reopens `fd`, so the previous one is closed here.
        if (fd >= 0)
            close(fd);
        const uint64_t offset = Write(bytes);
        // Damage is no fault of the place: not worth trying another.
        try {
            // Three outcomes: unpacking succeeds (a failure), an ECachePlaceError is thrown (a
            // failure), or some other runtime_error (a pass). The cache-place error is caught
            // first so it is told apart from the rest. Any other exception type escapes and fails
            // the test.
            portable::UnpackBundle(fd, offset, header, cache, getuid());
            ADD_FAILURE() << c.what << ": unpacked";
        } catch (const portable::ECachePlaceError& e) {
            ADD_FAILURE() << c.what << ": blamed the place: " << e.what();
        } catch (const std::runtime_error&) {
        }
        // Neither a partial entry nor a temporary unpack may stay.
        EXPECT_TRUE(CacheNames().empty()) << c.what;
        struct stat st {};
        // "../escaped", resolved from the cache directory, would land at dir/escaped.
        EXPECT_NE(lstat((dir + "/escaped").c_str(), &st), 0) << c.what;
    }
}

TEST_F(BundleUnpack, AFailedWriteIsReportedAndLeavesNothing)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    // A file size limit makes writes fail as a full disk does (EFBIG instead of ENOSPC).
    struct rlimit old {};
    // SIGXFSZ is ignored so that writing past the limit fails with EFBIG instead of killing the
    // process. kBig's 300000 bytes exceed the 100000-byte limit.
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        portable::UnpackBundle(fd, offset, header, cache, getuid());
    } catch (const portable::ECachePlaceError& e) { // another place may serve
        message = e.what();
    }
    // The old limit and signal action are restored before the checks, so later tests are not
    // affected.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    // The message must name the temporary unpack directory under the cache and the file whose
    // write failed, with the system's error text.
    EXPECT_NE(message.find("cannot write " + cache + "/.unpack-"), std::string::npos) << message;
    EXPECT_NE(message.find("lib/libbig.so: File too large"), std::string::npos) << message;
    // The failed temporary unpack is removed.
    EXPECT_TRUE(CacheNames().empty());
}

TEST_F(BundleUnpack, ConcurrentStartsShareOneWholeEntry)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    constexpr int kStarts = 4;
    std::vector<std::string> entries(kStarts), errors(kStarts);
    std::vector<std::thread> starts;
    // Each tidies the cache as a start does: never away from under an unpack under way.
    for (int i = 0; i < kStarts; ++i)
        starts.emplace_back([&, i] {
            try {
                entries[i] = portable::UnpackBundle(fd, offset, header, cache, getuid()).path;
                // Pruning is given the entry's name and the current time. It must not remove
                // another thread's entry or unpack still under way.
                portable::PruneCache(cache, portable::EntryName(header), time(nullptr));
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    for (std::thread& t : starts)
        t.join();
    // Every start must succeed and get the same path.
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(errors[i], "");
        EXPECT_EQ(entries[i], entries[0]);
    }
    EXPECT_EQ(ReadText(entries[0] + "/lib/libbig.so"), kBig);
    EXPECT_EQ(CacheNames().size(), 1u); // the losers' copies are gone
}

} // namespace
