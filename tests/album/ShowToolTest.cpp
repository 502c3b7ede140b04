// create's show options and info's report of the show section, through the executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "AlbumTestUtil.h"
#include "ToolRun.h"

namespace {

// Runs the album tool with its own path as argv[0], followed by `args`, and passes `dir.Path()` to
// `RunProgram`. The tests give bare names such as "player" and "p.jpg" and later read outputs from
// `dir`, so they rely on the run happening in that directory.
TToolResult Tool(const TTempDir& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {QUILLANE_ALBUM_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(QUILLANE_ALBUM_TOOL, argv, dir.Path());
}

// Writes the text's bytes exactly as they are, with no newline added, so a JSON case reaches the
// tool unchanged.
void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// What info --json says after "show": up to the end of its object.
std::string ShowOf(const std::string& info)
{
    // The key and its following space take 8 characters, which is why the value is taken from `at
    // + 8`.
    const size_t at = info.find("\"show\": ");
    // An empty result means info printed no "show" key; the tests use this to check that an album
    // has no section.
    if (at == std::string::npos)
        return "";
    // Drops the last two characters, taking them to be the outer object's "}\n". This only works
    // while "show" is the last key of info's output. For example, `..."show": {"photos": []}}\n`
    // gives `{"photos": []}`.
    return info.substr(at + 8, info.size() - (at + 8) - 2); // less the closing "}\n"
}

// Names in `dir` only, not its subdirectories. Comparing two listings shows whether a refused run
// left any file behind, whether final or partial.
std::set<std::string> Listing(const TTempDir& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

// Each entry as given comes back the same from info, defaults left out, with the
// photo's original name added.
TEST(ShowTool, EntriesRoundTripThroughCreateAndInfo)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    WriteBytes(dir / "p.jpg", SolidJpeg(0xFF804020, 40, 30));
    WriteBytes(dir / "tune.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    // An empty `readBack` means every value the entry gave is a default, so info prints only its
    // name.
    struct TCase {
        std::string given;    // an entry of the show file
        std::string readBack; // the same entry from info, before its name
    };
    const TCase cases[] = {
        {"{}", ""},
        {"{\"hold_ms\": 4000}", "\"hold_ms\": 4000, "},
        {"{\"hold_ms\": 100, \"motion\": \"none\"}", "\"hold_ms\": 100, "},
        {"{\"hold_ms\": 3600000, \"motion\": \"auto\"}", "\"hold_ms\": 3600000, \"motion\": \"auto\", "},
        {"{\"motion\": {\"from\": [0, 0, 40, 30], \"to\": [10, 5, 20, 15], \"easing\": \"ease-in-out\"}}",
         "\"motion\": {\"from\": [0, 0, 40, 30], \"to\": [10, 5, 20, 15], \"easing\": \"ease-in-out\"}, "},
        {"{\"motion\": {\"from\": [1, 2, 3, 4], \"to\": [5, 6, 7, 8]}}",
         "\"motion\": {\"from\": [1, 2, 3, 4], \"to\": [5, 6, 7, 8], \"easing\": \"linear\"}, "},
        {"{\"caption\": {\"text\": \"Oma \\u00e9t\\u00e9\\nJune\"}}", "\"caption\": {\"text\": \"Oma \xC3\xA9t\xC3\xA9\\nJune\"}, "},
        {"{\"caption\": {\"text\": \"<b>x</b>\", \"place\": \"top\", \"size\": 0.08}}",
         "\"caption\": {\"text\": \"<b>x</b>\", \"place\": \"top\", \"size\": 0.08}, "},
        {"{\"caption\": {\"text\": \"a\", \"place\": \"bottom\", \"size\": 0.05}}", "\"caption\": {\"text\": \"a\"}, "},
        {"{\"name\": \"Sunset.JPG\"}", ""},
    };
    // The show file and the expected info output are built in step, so entry i of the file is
    // photo i of the album.
    std::string file = "{\"photos\": [", expected = "{\"photos\": [";
    std::vector<std::string> args = {"create", "-o", "album", "--player", "player", "--show", "show.json",
                                     "--music", "tune.mid"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        file += (i ? ", " : "") + cases[i].given;
        // Only the entry that gives "Sunset.JPG" overrides the name; every other page keeps the
        // name of the file it came from.
        const std::string name = cases[i].given.find("Sunset") != std::string::npos ? "Sunset.JPG" : "p.jpg";
        // The expected text puts "name" after everything else in each entry, as info prints it.
        expected += (i ? ", {" : "{") + cases[i].readBack + "\"name\": \"" + name + "\"}";
        // One p.jpg for each entry, so the album has as many photos as the file has entries: ten.
        args.push_back("p.jpg");
    }
    // Here fit_to_music comes only from the file, with no --fit-to-music flag. The holds the file
    // gave are expected back unchanged.
    WriteText(dir / "show.json", file + "], \"fit_to_music\": true}");
    const TToolResult made = Tool(dir, args);
    ASSERT_EQ(made.status, 0) << made.err;
    const TToolResult info = Tool(dir, {"info", "album", "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    // "music_name" is the base name of the --music file, printed after fit_to_music.
    EXPECT_EQ(ShowOf(info.out), expected + "], \"fit_to_music\": true, \"music_name\": \"tune.mid\"}") << info.out;

    // The plain report lists each page's hold and name.
    const TToolResult text = Tool(dir, {"info", "album"});
    // Each row is page, hold and name. The "*" appears on the pages whose entry gave no hold_ms,
    // which show 5000 ms. Page 1 gave 4000 ms and has no star.
    EXPECT_NE(text.out.find("      0   5000 ms* p.jpg\n      1   4000 ms  p.jpg\n"), std::string::npos) << text.out;
    // Page 9 is the Sunset entry: the stored name is shown, not the file's.
    EXPECT_NE(text.out.find("      9   5000 ms* Sunset.JPG\n"), std::string::npos) << text.out;

    // --motion sets every motion the file leaves unset; --keep-names alone keeps names.
    WriteText(dir / "two.json", "{\"photos\": [{}, {\"motion\": \"none\"}]}");
    // Entry 0 leaves motion unset, so --motion makes it "auto". Entry 1 says "none" and keeps it;
    // since "none" is the default, it reads back with only its name.
    ASSERT_EQ(Tool(dir, {"create", "-o", "auto", "--player", "player", "--motion", "auto", "--show", "two.json",
                         "p.jpg", "p.jpg"}).status, 0);
    EXPECT_EQ(ShowOf(Tool(dir, {"info", "auto", "--json"}).out),
              "{\"photos\": [{\"motion\": \"auto\", \"name\": \"p.jpg\"}, {\"name\": \"p.jpg\"}], \"fit_to_music\": false}");
    // Without --show, --keep-names alone still writes a section, holding one entry per photo with
    // only its name.
    ASSERT_EQ(Tool(dir, {"create", "-o", "names", "--player", "player", "--keep-names", "p.jpg"}).status, 0);
    EXPECT_EQ(ShowOf(Tool(dir, {"info", "names", "--json"}).out),
              "{\"photos\": [{\"name\": \"p.jpg\"}], \"fit_to_music\": false}");
}

// Without a show option the album is what the writer made before the section existed:
// the player, the photos, the music, then the header at once; with one, those bytes
// stay where they were and the section comes between them and the header.
TEST(ShowTool, AnAlbumWithoutShowOptionsIsByteForByteAsBefore)
{
    TTempDir dir;
    const std::vector<uint8_t> player = FakePlayer(1000);
    const auto p0 = SolidJpeg(0xFF804020), p1 = SolidJpeg(0xFF204080, 40, 30);
    const std::vector<uint8_t> music = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    WriteBytes(dir / "player", player);
    WriteBytes(dir / "a.jpg", p0);
    WriteBytes(dir / "b.jpg", p1);
    WriteBytes(dir / "tune.mid", music);
    // Every option that shapes the header is shared by all the runs, so the only difference
    // between outputs is the show option added in front.
    const std::vector<std::string> common = {"--player", "player", "--title", "T", "--interval", "1500",
                                             "--effects", "2,7", "--music", "tune.mid", "a.jpg", "b.jpg"};
    auto create = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args = {"create", "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), common.begin(), common.end());
        const TToolResult r = Tool(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadBytes(dir / out);
    };
    TAlbumParts parts;
    parts.Program = player;
    parts.Photos = {p0, p1};
    parts.Music = music;
    // The album built in-process from the same inputs. The tool's plain output must match it byte
    // for byte.
    parts.Header = MakeHeader(1500, {2, 7}, poForward, poRandom, ".mid");
    parts.Title = "T";
    const std::vector<uint8_t> plain = create("plain", {});
    EXPECT_EQ(plain, BuildAlbum(parts));
    // Assumes the player takes the first 1000 bytes. The photos and music follow it with no gaps,
    // and the header starts right after the music, as the offset stored 8 bytes from the end
    // shows.
    const size_t musicEnd = 1000 + p0.size() + p1.size() + music.size();
    EXPECT_EQ(LoadU32(plain, plain.size() - 8), musicEnd);
    EXPECT_EQ(ShowOf(Tool(dir, {"info", "plain", "--json"}).out), "");

    // --keep-names adds a section, so this album has to be longer than the plain one.
    const std::vector<uint8_t> named = create("named", {"--keep-names"});
    ASSERT_GT(named.size(), plain.size());
    // Everything up to the end of the music is unchanged, so the section does not move any photo.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + long(musicEnd), named.begin()));
    // `plain.size() - musicEnd` is the header, the table and the trailer. Comparing everything
    // except the last 8 bytes shows the header and table were only shifted. The last 8 bytes
    // differ because they hold the header offset, which grows by the section's size.
    EXPECT_EQ(std::vector<uint8_t>(named.end() - long(plain.size() - musicEnd), named.end() - 8),
              std::vector<uint8_t>(plain.begin() + long(musicEnd), plain.end() - 8)); // the same header and table
}

// A show file that is no JSON, has the wrong form or a value out of its bounds stops
// create with status 2, naming the file and the entry; nothing is written.
TEST(ShowTool, BadShowFilesAreRefusedNamingTheEntry)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    WriteBytes(dir / "p.jpg", SolidJpeg(0xFF00FF00));
    // With two photos given, entry 1 is always the damaged entry and entry 0 is a valid empty one,
    // so every message should name "entry 1 (photo 1)".
    auto twoPhotos = [](const std::string& second) { return "{\"photos\": [{}, " + second + "]}"; };
    struct TCase {
        std::string json;
        std::string message;
    } cases[] = {
        {"{\"photos\": [{}, {}", "show file s.json: not JSON"},
        {"[1, 2]", "show file s.json: it must hold one object"},
        {"{\"photos\": [{}]}", "show file s.json: \"photos\" has 1 entries for 2 photos"},
        {"{\"photos\": [{}, {}], \"fit_to_music\": 1}", "show file s.json: \"fit_to_music\" must be true or false"},
        {"{\"photos\": [{}, {}], \"tempo\": 1}", "show file s.json: unknown key \"tempo\""},
        {twoPhotos("{\"hold_ms\": 99}"), "show file s.json: entry 1 (photo 1): \"hold_ms\" 99 is below 100"},
        {twoPhotos("{\"hold_ms\": 3600001}"), "entry 1 (photo 1): \"hold_ms\" must be a whole number from 0 to 3600000"},
        {twoPhotos("{\"hold_ms\": 1500.5}"), "entry 1 (photo 1): \"hold_ms\" must be a whole number"},
        {twoPhotos("{\"hold_ms\": \"4000\"}"), "entry 1 (photo 1): \"hold_ms\" must be a whole number"},
        {twoPhotos("{\"hold\": 4000}"), "entry 1 (photo 1): unknown key \"hold\""},
        {twoPhotos("{\"motion\": \"zoom\"}"), "entry 1 (photo 1): unknown motion \"zoom\""},
        {twoPhotos("{\"motion\": {\"from\": [0, 0, 4], \"to\": [0, 0, 4, 4]}}"), "entry 1 (photo 1): the motion's \"from\" must be [x, y, w, h]"},
        {twoPhotos("{\"motion\": {\"from\": [0, 0, 0, 4], \"to\": [0, 0, 4, 4]}}"), "entry 1 (photo 1): the motion's from rectangle is empty"},
        {twoPhotos("{\"motion\": {\"from\": [0, 0, 4, 4], \"to\": [-1, 0, 4, 4]}}"), "entry 1 (photo 1): the motion's \"to\" values must be a whole number"},
        {twoPhotos("{\"motion\": {\"from\": [0, 0, 4, 4], \"to\": [0, 0, 4, 4], \"easing\": \"bounce\"}}"), "entry 1 (photo 1): unknown easing \"bounce\" in the motion (use \"linear\" or \"ease-in-out\")"},
        {twoPhotos("{\"caption\": \"hi\"}"), "entry 1 (photo 1): \"caption\" must be {\"text\", \"place\", \"size\"}"},
        {twoPhotos("{\"caption\": {\"text\": \"hi\", \"place\": \"middle\"}}"), "entry 1 (photo 1): unknown place \"middle\" in the caption (use \"bottom\" or \"top\")"},
        {twoPhotos("{\"caption\": {\"text\": \"hi\", \"size\": 0.3}}"), "entry 1 (photo 1): the caption's \"size\" must be a share of the screen's height from 0.01 to 0.25"},
        {twoPhotos("{\"caption\": {\"text\": \"" + std::string(1001, 'x') + "\"}}"), "entry 1 (photo 1): the caption is 1001 bytes long, more than 1000"},
        {twoPhotos("{\"caption\": {\"text\": \"1\\n2\\n3\\n4\\n5\\n6\"}}"), "entry 1 (photo 1): the caption has more than 5 lines"},
        {twoPhotos("{\"name\": \"a/b.jpg\"}"), "entry 1 (photo 1): the file name is not a plain UTF-8 name"},
    };
    // s.json is created before the listing is taken. Otherwise, writing it in the loop would
    // change the listing and every case would appear to have left a file.
    WriteText(dir / "s.json", "");
    const auto before = Listing(dir);
    for (const TCase& c : cases) {
        WriteText(dir / "s.json", c.json);
        const TToolResult r = Tool(dir, {"create", "-o", "out", "--player", "player", "--show", "s.json", "p.jpg", "p.jpg"});
        // Every refusal, whether from parsing, the form of the file or a value out of bounds,
        // exits with status 2.
        EXPECT_EQ(r.status, 2) << c.json;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.json << "\nexpected: " << c.message << "\ngot: " << r.err;
        // Checked after each case: "out" or any other new file would show up here.
        EXPECT_EQ(Listing(dir), before) << c.json;
    }
    // --motion is checked on the command line too, with no show file involved, and its refusal
    // also writes nothing.
    const TToolResult r = Tool(dir, {"create", "-o", "out", "--player", "player", "--motion", "zoom", "p.jpg"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown motion 'zoom' for --motion (use auto or none)"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), before);
}

// A motion's rectangles lie within its photo as it is shown: a photo turned by its
// EXIF orientation counts by its upright size.
TEST(ShowTool, MotionRectanglesLieWithinTheUprightPhoto)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    WriteBytes(dir / "p.jpg", SolidJpeg(0xFF00FF00)); // 16 x 12
    // Stored as 24 x 16 with EXIF orientation 6, a quarter turn, so the upright photo is 16 x 24.
    // The rectangles are measured against that upright size.
    WriteBytes(dir / "turned.jpg", testjpeg::Encode(testjpeg::Solid(24, 16, 0xFF2040A0), testjpeg::TKind::Rgb, 90,
                                                    false, testjpeg::ExifOrientation(6))); // 16 x 24 upright
    auto motion = [](const std::string& from, const std::string& to) {
        return "{\"photos\": [{\"motion\": {\"from\": " + from + ", \"to\": " + to + "}}]}";
    };
    struct TCase {
        const char* photo;
        std::string json;
        std::string error; // empty: written
    } cases[] = {
        {"p.jpg", motion("[0, 0, 16, 12]", "[4, 3, 12, 9]"), ""},
        {"p.jpg", motion("[0, 0, 16, 12]", "[10, 0, 8, 4]"), "photo p.jpg (page 0): the motion's to rectangle [10, 0, 8, 4] reaches past the photo's 16 x 12 pixels"},
        {"p.jpg", motion("[0, 0, 16, 13]", "[0, 0, 4, 4]"), "the motion's from rectangle [0, 0, 16, 13] reaches past the photo's 16 x 12 pixels"},
        {"turned.jpg", motion("[0, 0, 16, 24]", "[0, 8, 16, 16]"), ""},
        {"turned.jpg", motion("[0, 0, 24, 16]", "[0, 0, 4, 4]"), "reaches past the photo's 16 x 24 pixels"},
    };
    for (const TCase& c : cases) {
        WriteText(dir / "m.json", c.json);
        // Removes any "out" left by an earlier case, so the existence check reflects only this
        // run. `remove` on a missing file returns false without throwing.
        std::filesystem::remove(dir / "out");
        const TToolResult r = Tool(dir, {"create", "-o", "out", "--player", "player", "--show", "m.json", c.photo});
        // A written case must exit 0 and a refused one 2; the JSON and stderr are printed on
        // failure.
        EXPECT_EQ(r.status, c.error.empty() ? 0 : 2) << c.json << r.err;
        EXPECT_EQ(std::filesystem::exists(dir / "out"), c.error.empty()) << c.json;
        if (!c.error.empty()) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << c.json << "\ngot: " << r.err;
        }
    }
}

// --fit-to-music stores the holds that end the show with a 12 s MIDI piece, in the
// ratios the show file gave, and says so when the music is too short or missing.
TEST(ShowTool, FitToMusicStoresTheFittedHolds)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    WriteBytes(dir / "p.jpg", SolidJpeg(0xFF804020, 40, 30));
    WriteBytes(dir / "tune.mid", TwelveSecondMidi());
    WriteText(dir / "show.json", "{\"photos\": [{\"hold_ms\": 1000}, {\"hold_ms\": 2000}, {\"hold_ms\": 1000}]}");

    // 12 000 ms less two transitions (1000 + 1040 ms) is 99 ticks shared 1:2:1, 24.75,
    // 49.5 and 24.75: the two largest remainders get the two ticks left.
    const TToolResult made = Tool(dir, {"create", "-o", "fitted", "--player", "player", "--music", "tune.mid",
                                        "--effects", "5", "--effect-order", "forward", "--show", "show.json",
                                        "--fit-to-music", "p.jpg", "p.jpg", "p.jpg"});
    ASSERT_EQ(made.status, 0) << made.err;
    // A tick is 100 ms: 25, 49 and 25 ticks give 2500, 4900 and 2500 ms. The 60 ms of the 9960
    // available that do not make up a whole tick stay unused, which is why one pass is 11940 ms
    // and not 12000.
    EXPECT_EQ(ShowOf(Tool(dir, {"info", "fitted", "--json"}).out),
              "{\"photos\": [{\"hold_ms\": 2500, \"name\": \"p.jpg\"}, {\"hold_ms\": 4900, \"name\": \"p.jpg\"}, "
              "{\"hold_ms\": 2500, \"name\": \"p.jpg\"}], \"fit_to_music\": true, \"music_name\": \"tune.mid\"}");
    const TToolResult text = Tool(dir, {"info", "fitted"});
    EXPECT_NE(text.out.find("one pass of the show: 11940 ms (holds 9900 ms, transitions 2040 ms)"), std::string::npos)
        << text.out;

    // The first case needs 12 x 100 ms of holds plus 11400 ms of transitions, 12600 ms, against
    // the 12000 ms of music. The second case has no --music at all.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        // Twelve photos: eleven transitions alone take 1000 + 10 x 1040 ms.
        {{"--music", "tune.mid", "--effects", "1-35", "p.jpg", "p.jpg", "p.jpg", "p.jpg", "p.jpg", "p.jpg", "p.jpg",
          "p.jpg", "p.jpg", "p.jpg", "p.jpg", "p.jpg"},
         "cannot fit the show to the music: the music (12.0 s) is shorter than the show of 12 photos at 100 ms each "
         "with its transitions (12.6 s)"},
        {{"p.jpg"}, "fitting the show to the music needs --music"},
    };
    for (const Case& c : cases) {
        // --fit-to-music is given on the command line here, without any show file, so the refusals
        // come from the flag alone.
        std::vector<std::string> args = {"create", "-o", "refused", "--player", "player", "--fit-to-music"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TToolResult r = Tool(dir, args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // The output name "refused" is never created by any refused run, including the earlier
        // cases.
        EXPECT_FALSE(std::filesystem::exists(dir / "refused"));
    }
}
