// quillane-album as users start it: a small program that runs fit itself and hands
// everything else to quillane-album-full. These tests put the front beside a stand-in
// for the full tool that records what reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "AlbumTestUtil.h"
#include "ToolRun.h"

namespace fs = std::filesystem;

namespace {

// Runs `program` with argv[0] "quillane-album" (as a shell finding it on PATH would)
// and the given arguments; the stand-in reports to `log` and exits with `fakeStatus`.
TToolResult Start(const TTempDir& dir, const std::string& program, const std::vector<std::string>& args,
                  const std::string& log, int fakeStatus)
{
    std::vector<std::string> argv = {"quillane-album"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envStore = {"QUILLANE_FAKE_LOG=" + log, "QUILLANE_FAKE_STATUS=" + std::to_string(fakeStatus)};
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    std::vector<char*> env;
    for (auto& e : envStore)
        env.push_back(e.data());
    env.push_back(nullptr);
    return RunProgram(program, argv, dir.Path(), env.data());
}

// The argv the stand-in was started with; empty when it never ran.
std::vector<std::string> Logged(const std::string& log)
{
    std::vector<std::string> argv;
    if (!fs::exists(log))
        return argv;
    const auto bytes = ReadBytes(log);
    std::string current;
    for (const uint8_t b : bytes) {
        if (b == 0) {
            argv.push_back(current);
            current.clear();
        } else {
            current += char(b);
        }
    }
    fs::remove(log);
    return argv;
}

// Copies, not links: the front finds the full tool from its own file's real place.
std::string Place(const std::string& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
}

std::vector<std::string> Needed(const std::string& program)
{
    std::vector<std::string> libs;
    std::FILE* p = ::popen(("readelf -d '" + program + "'").c_str(), "r");
    if (!p)
        return libs;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        const std::string s = line;
        const size_t open = s.find("Shared library: ["), close = s.rfind(']');
        if (s.find("(NEEDED)") != std::string::npos && open != std::string::npos && close > open)
            libs.push_back(s.substr(open + 17, close - open - 17));
    }
    ::pclose(p);
    return libs;
}

bool Heavy(const std::string& lib)
{
    for (const char* name : {"Qt", "avcodec", "avformat", "avutil", "swscale", "swresample", "fluidsynth", "SDL",
                              "dbus", "X11", "GL"})
        if (lib.find(name) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(QuillaneAlbumFront, EveryCommandButFitReachesTheFullToolWithItsArgumentsAndStatus)
{
    TTempDir dir;
    const std::string front = Place(QUILLANE_ALBUM_TOOL, dir.Path() / "bin/quillane-album");
    Place(FAKE_FULL_TOOL, dir.Path() / "bin/quillane-album-full");
    const std::string log = dir / "log";
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"create", "-o", "my album", "a.jpg", "b.jpg"}, 0},
        {{"info", "album", "--json"}, 0},
        {{"extract", "album", "out dir"}, 1},
        {{"frame", "--effect", "7", "a.jpg", "b.jpg", "out.png"}, 2},
        {{"preview", "--help"}, 0},
        {{"video", "album", "out.mp4", "--seed=1"}, 3},
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"help"}, 0},
        {{}, 2},
        {{"burn", "it"}, 2},
        {{"FIT", "a.jpg"}, 2},
        {{"", "", "x"}, 5},
        {{"info", "--", "fit"}, 255},
    };
    for (const auto& c : cases) {
        const TToolResult r = Start(dir, front, c.args, log, c.status);
        std::string what = "quillane-album";
        for (const auto& a : c.args)
            what += " '" + a + "'";
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "the full tool ran\n") << what;
        std::vector<std::string> expected = {"quillane-album"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Logged(log), expected) << what;
    }
}

TEST(QuillaneAlbumFront, FitRunsInTheFrontEvenWithoutTheFullTool)
{
    TTempDir dir;
    const std::string front = Place(QUILLANE_ALBUM_TOOL, dir.Path() / "quillane-album");
    const std::string log = dir / "log";
    WriteBytes(dir / "p.jpg", SolidJpeg(0xFF204080, 40, 30));
    const TToolResult help = Start(dir, front, {"fit", "--help"}, log, 0);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quillane-album fit", 0), 0u) << help.out;
    const TToolResult bad = Start(dir, front, {"fit", dir / "p.jpg", "0", "10", dir / "o.ppm"}, log, 0);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("quillane-album fit: WIDTH must be", 0), 0u) << bad.err;
    const TToolResult good = Start(dir, front, {"fit", dir / "p.jpg", "8", "6", dir / "o.ppm"}, log, 0);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, dir / "o.ppm" + ": 8 x 6\n");
    EXPECT_EQ(ReadBytes(dir / "o.ppm").size(), std::string("P6\n8 6\n255\n").size() + 8 * 6 * 3);
    EXPECT_FALSE(fs::exists(log));
}

TEST(QuillaneAlbumFront, FindsTheFullToolWhereItIsInstalledAndSaysWhenItIsMissing)
{
    TTempDir dir;
    const std::string log = dir / "log";
    // Installed: the front in bin/, the full tool in lib/quillane/.
    const std::string installed = Place(QUILLANE_ALBUM_TOOL, dir.Path() / "usr/bin/quillane-album");
    Place(FAKE_FULL_TOOL, dir.Path() / "usr/lib/quillane/quillane-album-full");
    const TToolResult r = Start(dir, installed, {"info", "album"}, log, 4);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(Logged(log), (std::vector<std::string>{"quillane-album", "info", "album"}));

    // Missing, or there but not a program: an error that names it, status 1.
    const std::string alone = Place(QUILLANE_ALBUM_TOOL, dir.Path() / "alone/quillane-album");
    const std::string unrunnable = Place(QUILLANE_ALBUM_TOOL, dir.Path() / "unrunnable/quillane-album");
    const std::string notProgram = Place(FAKE_FULL_TOOL, dir.Path() / "unrunnable/quillane-album-full");
    fs::permissions(notProgram, fs::perms::owner_read | fs::perms::owner_write);
    for (const std::string& front : {alone, unrunnable})
        for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "album"}, std::vector<std::string>{}}) {
            const TToolResult m = Start(dir, front, args, log, 0);
            EXPECT_EQ(m.status, 1) << front;
            EXPECT_NE(m.err.find("quillane-album-full is missing"), std::string::npos) << m.err;
            EXPECT_TRUE(m.out.empty()) << m.out;
            EXPECT_FALSE(fs::exists(log));
        }
}

// The front exists so that fit loads none of the big libraries; a link that pulls one
// back in (a Qt helper in a header it includes, say) brings back their start-up cost.
TEST(QuillaneAlbumFront, LoadsNoneOfTheFullToolsLibraries)
{
    const std::vector<std::string> front = Needed(QUILLANE_ALBUM_TOOL), full = Needed(QUILLANE_ALBUM_FULL_TOOL);
    ASSERT_FALSE(front.empty()) << "readelf found no libraries in " << QUILLANE_ALBUM_TOOL;
    for (const std::string& lib : front)
        EXPECT_FALSE(Heavy(lib)) << lib;
    // The same check does see them where they belong.
    EXPECT_TRUE(std::any_of(full.begin(), full.end(), Heavy));
}
