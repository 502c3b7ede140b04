#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "CacheLock.h"
#include "PortableCache.h"

namespace {

std::map<std::string, std::string> g_env;

const char* FakeEnv(const char* name)
{
    const auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second.c_str();
}

struct TTempDir {
    std::string path;
    TTempDir()
    {
        char pattern[] = "/tmp/quillane-cache-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TTempDir() { portable::RemoveTree(path); }
};

bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void SetMtime(const std::string& path, time_t when)
{
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST(CachePlaces, UserCacheFirstThenRuntimeDirThenPrivateTmp)
{
    struct TCase {
        std::map<std::string, std::string> env;
        std::vector<std::string> places;
    };
    const TCase cases[] = {
        {{{"HOME", "/home/ann"}}, {"/home/ann/.cache/quillane", "/tmp/quillane-1000"}},
        {{{"HOME", "/home/ann"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
         {"/c/quillane", "/run/user/1000/quillane", "/tmp/quillane-1000"}},
        // Relative values are ignored, as the XDG rules say.
        {{{"HOME", "/home/ann"}, {"XDG_CACHE_HOME", "rel"}}, {"/home/ann/.cache/quillane", "/tmp/quillane-1000"}},
        {{}, {"/tmp/quillane-1000"}},
    };
    for (const TCase& c : cases) {
        g_env = c.env;
        const auto places = portable::CachePlaces(FakeEnv, 1000);
        std::vector<std::string> paths;
        for (const auto& p : places)
            paths.push_back(p.path);
        EXPECT_EQ(paths, c.places);
        EXPECT_TRUE(places.back().shared);
        for (size_t i = 0; i + 1 < places.size(); ++i)
            EXPECT_FALSE(places[i].shared);
    }
}

TEST(CacheDir, SharedPlaceAcceptsOnlyOwnPrivateDirectory)
{
    TTempDir t;
    const unsigned uid = getuid();
    // Missing: made with mode 0700 and accepted.
    const portable::TCachePlace fresh{t.path + "/fresh", true};
    EXPECT_EQ(portable::PrepareCacheDir(fresh, uid), "");
    struct stat st {};
    ASSERT_EQ(stat(fresh.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Planted by someone else: a symbolic link to a directory we own, a directory
    // open to others, a directory of another user, a plain file.
    mkdir((t.path + "/target").c_str(), 0700);
    symlink((t.path + "/target").c_str(), (t.path + "/link").c_str());
    EXPECT_EQ(portable::PrepareCacheDir({t.path + "/link", true}, uid), "a symbolic link, not a directory of this user's");
    mkdir((t.path + "/open").c_str(), 0700);
    chmod((t.path + "/open").c_str(), 0777);
    EXPECT_EQ(portable::PrepareCacheDir({t.path + "/open", true}, uid), "open to other users");
    mkdir((t.path + "/other").c_str(), 0700);
    EXPECT_EQ(portable::PrepareCacheDir({t.path + "/other", true}, uid + 1), "owned by another user");
    std::ofstream(t.path + "/file") << "x";
    EXPECT_EQ(portable::PrepareCacheDir({t.path + "/file", true}, uid), "not a directory");

    // The user's own cache may be reached through a link (~/.cache on another disk).
    EXPECT_EQ(portable::PrepareCacheDir({t.path + "/link", false}, uid), "");
}

TEST(CacheDir, AnyPlaceOthersCanWriteOrASearchPathWouldSplitIsRefused)
{
    TTempDir t;
    const unsigned uid = getuid();
    struct TCase {
        std::string name;
        mode_t mode; // 0: not made beforehand
        unsigned owner;
        std::string why;
    };
    const TCase cases[] = {
        {"mine", 0755, uid, ""},
        {"fresh", 0, uid, ""},
        {"open", 0777, uid, "open to other users"},
        {"group", 0770, uid, "open to other users"},
        {"sticky", 01777, uid, "open to other users"},
        {"theirs", 0700, uid + 1, "owned by another user"},
        // The loader and Qt split their search paths at ':' (the loader at ';' too, and
        // expands '$'): the rest would name another folder, the system's libraries next.
        {"co:lon", 0, uid, "its path holds a ':', which a library search path would split or expand"},
        {"semi;colon", 0, uid, "its path holds a ';', which a library search path would split or expand"},
        {"$LIB", 0, uid, "its path holds a '$', which a library search path would split or expand"},
    };
    for (const TCase& c : cases) {
        const std::string path = t.path + "/" + c.name + "/quillane";
        if (c.mode) {
            mkdir((t.path + "/" + c.name).c_str(), 0700);
            mkdir(path.c_str(), 0700);
            chmod(path.c_str(), c.mode);
        }
        for (bool shared : {false, true})
            EXPECT_EQ(portable::PrepareCacheDir({path, shared}, c.owner), shared && c.why.empty() && c.mode == 0755
                                                                               ? "open to other users"
                                                                               : c.why)
                << c.name << (shared ? " (shared)" : "");
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st) == 0, c.why.find("search path") == std::string::npos) << c.name;
    }
}

TEST(CacheDir, APlaceMountedNoExecIsToldApart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a noexec file system needs root (CI runs as root)";
    TTempDir t;
    EXPECT_FALSE(portable::MountedNoExec(t.path));
    const std::string mnt = t.path + "/noexec";
    mkdir(mnt.c_str(), 0700);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", MS_NOEXEC, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    mkdir((mnt + "/quillane").c_str(), 0700);
    EXPECT_TRUE(portable::MountedNoExec(mnt + "/quillane"));
    umount(mnt.c_str());
}

TEST(CacheDir, FallsBackToTheNextPlaceAndListsEveryRefusal)
{
    TTempDir t;
    std::ofstream(t.path + "/blocked") << "x"; // a file where the cache's parent should be
    const std::vector<portable::TCachePlace> places = {{t.path + "/blocked/quillane", false},
                                                       {t.path + "/full", false},
                                                       {t.path + "/third", true}};
    // The first is refused, the second fails when used (a full disk), the third serves.
    std::vector<std::string> tried;
    portable::UseCacheDir(places, getuid(), [&](const std::string& dir) {
        tried.push_back(dir);
        if (dir == t.path + "/full")
            throw portable::ECachePlaceError("cannot write: No space left on device");
    });
    EXPECT_EQ(tried, (std::vector<std::string>{t.path + "/full", t.path + "/third"}));
    // The user's cache gets its missing parents made.
    portable::UseCacheDir({{t.path + "/a/b/quillane", false}}, getuid(), [&](const std::string& dir) {
        EXPECT_EQ(dir, t.path + "/a/b/quillane");
    });

    // Why each place gave way is in the log before the next is tried.
    std::vector<std::string> log;
    tried.clear();
    portable::UseCacheDir(
        places, getuid(),
        [&](const std::string& dir) {
            tried.push_back(dir);
            if (dir == t.path + "/full")
                throw portable::ECachePlaceError("cannot write: No space left on device");
        },
        [&](const std::string& line) { log.push_back(line + " | before " + std::to_string(tried.size())); });
    EXPECT_EQ(log, (std::vector<std::string>{t.path + "/blocked/quillane: Not a directory | before 0",
                                             t.path + "/full: cannot write: No space left on device | before 1"}));

    chmod((t.path + "/third").c_str(), 0755);
    try {
        portable::UseCacheDir(places, getuid(), [&](const std::string& dir) {
            throw portable::ECachePlaceError("cannot write " + dir + ": No space left on device");
        });
        FAIL() << "no place was usable";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(t.path + "/blocked/quillane: Not a directory"), std::string::npos) << text;
        EXPECT_NE(text.find(t.path + "/full: cannot write " + t.path + "/full: No space left"), std::string::npos)
            << text;
        EXPECT_NE(text.find(t.path + "/third: open to other users"), std::string::npos) << text;
    }
    // A damaged bundle is no fault of the place: no other place is tried.
    tried.clear();
    EXPECT_THROW(portable::UseCacheDir({{t.path + "/full", false}, {t.path + "/fourth", true}}, getuid(),
                                       [&](const std::string& dir) {
                                           tried.push_back(dir);
                                           throw std::runtime_error("the player bundle is damaged");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(tried, std::vector<std::string>{t.path + "/full"});
}

TEST(PruneCache, RemovesInterruptedUnpacksAndBundlesUnusedForLong)
{
    TTempDir t;
    const time_t now = 2000000000;
    const time_t hour = 3600, day = 24 * hour;
    struct TCase {
        const char* name;
        time_t age;
        bool kept;
    };
    const TCase cases[] = {
        {"0123456789abcdef", 10 * day, true},         // used ten days ago
        {"1111111111111111", 31 * day, false},        // a month unused
        {"2222222222222222", 365 * day, true},        // the bundle starting now, however old
        {".unpack-3333333333333333-aaaaaa", 2 * hour, false}, // interrupted
        {".unpack-4444444444444444-bbbbbb", 60, true},        // another start unpacking now
        {".hidden", 365 * day, true},                 // not ours to judge
    };
    for (const TCase& c : cases) {
        mkdir((t.path + "/" + c.name).c_str(), 0700);
        std::ofstream(t.path + "/" + c.name + "/lib.so") << "data";
        SetMtime(t.path + "/" + c.name, now - c.age);
    }
    {
        // Another start is unpacking now: whether the young unpack is its own cannot be
        // told, so only age speaks.
        const portable::TCacheLock writing = portable::TCacheLock::Shared(t.path);
        ASSERT_TRUE(writing.Held());
        portable::PruneCache(t.path, "2222222222222222", now);
    }
    for (const TCase& c : cases)
        EXPECT_EQ(Exists(t.path + "/" + c.name), c.kept) << c.name;
    // A removed bundle leaves no renamed remains either.
    EXPECT_FALSE(Exists(t.path + "/.unpack-gone-1111111111111111"));

    // No unpack under way: the young one was left by a writer that is gone.
    portable::PruneCache(t.path, "2222222222222222", now);
    EXPECT_FALSE(Exists(t.path + "/.unpack-4444444444444444-bbbbbb"));
    EXPECT_TRUE(Exists(t.path + "/0123456789abcdef"));
    EXPECT_TRUE(Exists(t.path + "/.hidden"));
}

TEST(CacheLock, UnpacksShareTheLockAndATidyUpHasItOnlyAlone)
{
    TTempDir t;
    {
        const portable::TCacheLock a = portable::TCacheLock::Shared(t.path);
        const portable::TCacheLock b = portable::TCacheLock::Shared(t.path);
        EXPECT_TRUE(a.Held() && b.Held());
        EXPECT_FALSE(portable::TCacheLock::TryExclusive(t.path).Held());
    }
    const portable::TCacheLock alone = portable::TCacheLock::TryExclusive(t.path);
    EXPECT_TRUE(alone.Held());
    EXPECT_FALSE(portable::TCacheLock::TryExclusive(t.path).Held());
    // The lock file is not followed through a link someone could plant.
    TTempDir u;
    symlink((t.path + "/.lock").c_str(), (u.path + "/.lock").c_str());
    EXPECT_FALSE(portable::TCacheLock::TryExclusive(u.path).Held());
}

} // namespace
