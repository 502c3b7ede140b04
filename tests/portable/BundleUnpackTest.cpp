#include <gtest/gtest.h>
#include <zstd.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BundleUnpack.h"
#include "PortableCache.h"

namespace {

struct TEntry {
    char kind;
    uint32_t mode;
    std::string path, data;
};

// A bundle as the packer writes it: header, then the zstd-compressed entry list.
// Returns the file's bytes and the header.
std::string MakeBundle(const std::vector<TEntry>& entries, bundle::THeader& header)
{
    std::string raw;
    auto u32 = [&raw](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            raw += char(v >> (8 * i));
    };
    for (const TEntry& e : entries) {
        raw += e.kind;
        u32(e.mode);
        u32(uint32_t(e.path.size()));
        for (int i = 0; i < 8; ++i)
            raw += char(uint64_t(e.data.size()) >> (8 * i));
        raw += e.path + e.data;
    }
    std::string packed(ZSTD_compressBound(raw.size()), '\0');
    packed.resize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 3));
    header = bundle::HeaderFor(packed.data(), packed.size(), raw.size());
    uint8_t h[bundle::kHeaderSize];
    bundle::WriteHeader(header, h);
    return std::string(reinterpret_cast<char*>(h), sizeof h) + packed;
}

const std::string kBig(300000, 'L'); // larger than one decompressor buffer

std::vector<TEntry> PlayerEntries()
{
    return {{'d', 0755, "bin", ""},
            {'f', 0755, "bin/quillane-player", "#!player"},
            {'d', 0755, "lib", ""},
            {'f', 0644, "lib/libbig.so", kBig},
            {'f', 0644, "lib/empty", ""},
            {0, 0, "", ""}};
}

struct TFixture : ::testing::Test {
    std::string dir, cache;
    int fd = -1;
    bundle::THeader header;

    void SetUp() override
    {
        char pattern[] = "/tmp/quillane-unpack-test-XXXXXX";
        dir = mkdtemp(pattern);
        cache = dir + "/cache";
        mkdir(cache.c_str(), 0700);
    }
    void TearDown() override
    {
        if (fd >= 0)
            close(fd);
        portable::RemoveTree(dir);
    }
    // The bundle written 5 bytes into a file (as behind a launcher); returns its offset.
    uint64_t Write(const std::string& bytes)
    {
        const std::string file = dir + "/album";
        std::ofstream(file, std::ios::binary) << "ELF.." << bytes << "album";
        fd = open(file.c_str(), O_RDONLY);
        return 5 + bundle::kHeaderSize;
    }
    std::vector<std::string> CacheNames() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(cache.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2)
                names.emplace_back(e->d_name);
        closedir(d);
        return names;
    }
};

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

mode_t Mode(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

using BundleUnpack = TFixture;

TEST_F(BundleUnpack, UnpacksOnceIntoAnEntryNamedByTheHashAndReusesIt)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    const std::string entry = portable::UnpackBundle(fd, offset, header, cache);
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", (unsigned long long)header.hash);
    EXPECT_EQ(entry, cache + "/" + name);
    EXPECT_EQ(ReadText(entry + "/bin/quillane-player"), "#!player");
    EXPECT_EQ(ReadText(entry + "/lib/libbig.so"), kBig);
    EXPECT_EQ(ReadText(entry + "/lib/empty"), "");
    EXPECT_EQ(Mode(entry + "/bin/quillane-player"), 0755u);
    EXPECT_EQ(Mode(entry + "/lib/libbig.so"), 0644u);
    EXPECT_EQ(CacheNames(), std::vector<std::string>{name});

    // Used again: the same entry, untouched contents, no second unpack.
    std::ofstream(entry + "/bin/marker") << "kept";
    EXPECT_EQ(portable::UnpackBundle(fd, offset, header, cache), entry);
    EXPECT_EQ(ReadText(entry + "/bin/marker"), "kept");
}

TEST_F(BundleUnpack, DamagedBundlesFailAndLeaveNothing)
{
    struct TCase {
        const char* what;
        std::vector<TEntry> entries;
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
        if (fd >= 0)
            close(fd);
        const uint64_t offset = Write(bytes);
        // Damage is no fault of the place: not worth trying another.
        try {
            portable::UnpackBundle(fd, offset, header, cache);
            ADD_FAILURE() << c.what << ": unpacked";
        } catch (const portable::ECachePlaceError& e) {
            ADD_FAILURE() << c.what << ": blamed the place: " << e.what();
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(CacheNames().empty()) << c.what;
        struct stat st {};
        EXPECT_NE(lstat((dir + "/escaped").c_str(), &st), 0) << c.what;
    }
}

TEST_F(BundleUnpack, AFailedWriteIsReportedAndLeavesNothing)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    // A file size limit makes writes fail as a full disk does (EFBIG instead of ENOSPC).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        portable::UnpackBundle(fd, offset, header, cache);
    } catch (const portable::ECachePlaceError& e) { // another place may serve
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_NE(message.find("cannot write " + cache + "/.unpack-"), std::string::npos) << message;
    EXPECT_NE(message.find("lib/libbig.so: File too large"), std::string::npos) << message;
    EXPECT_TRUE(CacheNames().empty());
}

TEST_F(BundleUnpack, ConcurrentStartsShareOneWholeEntry)
{
    const uint64_t offset = Write(MakeBundle(PlayerEntries(), header));
    constexpr int kStarts = 4;
    std::vector<std::string> entries(kStarts), errors(kStarts);
    std::vector<std::thread> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.emplace_back([&, i] {
            try {
                entries[i] = portable::UnpackBundle(fd, offset, header, cache);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    for (std::thread& t : starts)
        t.join();
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(errors[i], "");
        EXPECT_EQ(entries[i], entries[0]);
    }
    EXPECT_EQ(ReadText(entries[0] + "/lib/libbig.so"), kBig);
    EXPECT_EQ(CacheNames().size(), 1u); // the losers' copies are gone
}

} // namespace
