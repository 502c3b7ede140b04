// Drives the quillane-album executable the way an author does.
#include <gtest/gtest.h>

#include <QImage>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AlbumTestUtil.h"
#include "AtomicFile.h"
#include "BadPhotos.h"
#include "FitPhoto.h"
#include "InterruptCleanup.h"
#include "JpegDecoder.h"
#include "JpegPicture.h"
#include "ToolRun.h"

namespace {

using TResult = TToolResult;

TResult Tool(const TTempDir& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {QUILLANE_ALBUM_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(QUILLANE_ALBUM_TOOL, argv, dir.Path());
}

std::set<std::string> Listing(const TTempDir& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.insert(e.path().filename().string());
    return names;
}

TBitmap HalfAndHalf(int32_t w, int32_t h)
{
    TBitmap b = testjpeg::Solid(w, h, 0xFFFF0000);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = w / 2; x < w; ++x)
            b.Scanline(y)[x] = 0xFF0000FF;
    return b;
}

bool IsRed(uint32_t p) { return ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 60; }
bool IsBlue(uint32_t p) { return (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 60; }

// Colour noise: every pixel counts, so a frame that is off anywhere shows it.
TBitmap Noise(int32_t w, int32_t h, uint32_t seed)
{
    TBitmap b;
    b.SetSize(w, h);
    for (auto& p : b.Pixels)
        p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    return b;
}

// The pixels of a binary PPM (header `head`) that differ from the frame's colours.
size_t PpmMismatches(const std::vector<uint8_t>& ppm, const std::string& head, const TBitmap& expected)
{
    size_t mismatches = 0;
    for (size_t i = 0; i < expected.Pixels.size(); ++i) {
        const uint8_t* rgb = &ppm[head.size() + i * 3];
        mismatches += (uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]) != (expected.Pixels[i] & 0xFFFFFF);
    }
    return mismatches;
}

} // namespace

TEST(QuillaneAlbumTool, CreateThenInfoAndExtractReadBackWhatWasGiven)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    const auto p0 = SolidJpeg(0xFF804020), p1 = SolidJpeg(0xFF204080, 40, 30);
    WriteBytes(dir / "a.jpg", p0);
    WriteBytes(dir / "b.jpg", p1);
    WriteBytes(dir / "tune.ogg", {'O', 'g', 'g', 'S', 1, 2, 3});
    const TResult r = Tool(dir, {"create", "-o", "album", "--player", "player", "--title", "Caf\xC3\xA9 \"1\"",
                                 "--description", "two\nlines", "--interval", "2500", "--photo-order", "backward",
                                 "--effects", "3,5,12-14", "--effect-order", "forward", "--music", "tune.ogg",
                                 "a.jpg", "b.jpg"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat((dir / "album").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    const size_t off0 = 1000, off1 = off0 + p0.size(), music = off1 + p1.size();
    const std::string expected =
        "{\"photo_order\": 2, \"interval\": 2500, \"music_offset\": " + std::to_string(music) +
        ", \"music_size\": 7, \"music_ext\": \".ogg\", \"effect_count\": 5, \"effects\": [3, 5, 12, 13, 14], "
        "\"effect_order\": 1, \"photo_count\": 2, \"title\": \"Caf\xC3\xA9 \\\"1\\\"\", \"description\": "
        "\"two\\nlines\", \"photos\": [{\"offset\": " + std::to_string(off0) + ", \"size\": " +
        std::to_string(p0.size()) + "}, {\"offset\": " + std::to_string(off1) + ", \"size\": " +
        std::to_string(p1.size()) + "}]}\n";
    const TResult info = Tool(dir, {"info", "album", "--json"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, expected);
    const TResult text = Tool(dir, {"info", "album"});
    EXPECT_NE(text.out.find("Caf\xC3\xA9"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("backward"), std::string::npos) << text.out;

    const TResult ex = Tool(dir, {"extract", "album", "out"});
    ASSERT_EQ(ex.status, 0) << ex.err;
    EXPECT_EQ(ReadBytes(dir / "out/page-000.jpg"), p0);
    EXPECT_EQ(ReadBytes(dir / "out/page-001.jpg"), p1);
    EXPECT_EQ(ReadBytes(dir / "out/music.ogg"), ReadBytes(dir / "tune.ogg"));
    // The program part is the player byte for byte.
    const auto album = ReadBytes(dir / "album");
    EXPECT_EQ(std::vector<uint8_t>(album.begin(), album.begin() + 1000), FakePlayer(1000));
}

TEST(QuillaneAlbumTool, EveryBadInputIsRefusedAndNothingIsWritten)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    WriteBytes(dir / "p.jpg", SolidJpeg(0xFF00FF00));
    WriteBytes(dir / "text.jpg", {'h', 'e', 'l', 'l', 'o'});
    WriteBytes(dir / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x01});
    WriteBytes(dir / "noext", {1, 2, 3});
    WriteBytes(dir / "m.verylongext", {1, 2, 3});
    WriteBytes(dir / "m.mid", {1, 2, 3});
    WriteBytes(dir / "existing", {'k', 'e', 'e', 'p'});
    {
        TAlbumParts parts;
        parts.Program = FakePlayer();
        parts.Header = MakeHeader(1, {});
        WriteBytes(dir / "album-as-player", BuildAlbum(parts));
    }
    // A player so large that the album would pass 4 GiB (sparse, so it costs nothing).
    WriteSparseFakePlayer(dir / "huge-player", (uint64_t(1) << 32) - 99);
    const std::vector<std::string> base = {"create", "-o", "out", "--player", "player"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"text.jpg"}, "photo text.jpg is not a photo"},
        {{"p.jpg", "missing.jpg"}, "missing.jpg"},
        {{"broken.jpg"}, "photo broken.jpg is cut short"},
        {{"--effects", "1-36", "p.jpg"}, "unknown effect id 36"},
        {{"--effects", "0", "p.jpg"}, "unknown effect id 0"},
        {{"--effects", "3,,5", "p.jpg"}, "empty item"},
        {{"--effects", "9-4", "p.jpg"}, "runs backwards"},
        {{"--effects", "x", "p.jpg"}, "'x' in the effect list"},
        {{"--photo-order", "sideways", "p.jpg"}, "unknown order 'sideways' for --photo-order"},
        {{"--effect-order", "up", "p.jpg"}, "unknown order 'up' for --effect-order"},
        {{"--music", "noext", "p.jpg"}, "has no extension"},
        {{"--music", "m.verylongext", "p.jpg"}, "longer than the 10 characters"},
        {{"--music", "none.mid", "p.jpg"}, "none.mid"},
        {{"--interval", "65536", "p.jpg"}, "--interval must be from 0 to 65535"},
        {{"--interval", "-1", "p.jpg"}, "--interval must be a whole number"},
        {{"--colour", "red", "p.jpg"}, "unknown option --colour"},
        {{}, "no photos given"},
        {{"--player", "nowhere", "p.jpg"}, "option --player given twice"},
    };
    const auto before = Listing(dir);
    for (const auto& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TResult r = Tool(dir, args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << r.err;
        EXPECT_EQ(Listing(dir), before) << c.message;
    }
    struct Whole {
        std::vector<std::string> args;
        const char* message;
    } wholes[] = {
        {{"create", "p.jpg"}, "no output file"},
        {{"create", "-o", "out", "--player", "nowhere", "p.jpg"}, "player nowhere"},
        {{"create", "-o", "out", "--player", "album-as-player", "p.jpg"}, "already carries an album"},
        {{"create", "-o", "out", "--player", "huge-player", "p.jpg"}, "would pass 4 GiB"},
        {{"create", "-o", "existing", "--force", "--player", "player", "text.jpg"}, "not a photo"},
        {{"info", "p.jpg"}, "p.jpg holds no album"},
        {{"info"}, "give exactly one album"},
        {{"extract", "player", "x"}, "holds no album"},
        {{"fit", "p.jpg", "0", "10", "f.png"}, "WIDTH must be from 1"},
        {{"fit", "p.jpg", "10", "10", "f.bmp"}, "must end in .png or .ppm"},
        {{"fit", "text.jpg", "10", "10", "f.png"}, "not a JPEG"},
        {{"fit", "broken.jpg", "10", "10", "f.png"}, "cannot be decoded"},
    };
    for (const auto& c : wholes) {
        const TResult r = Tool(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << r.err;
        EXPECT_EQ(Listing(dir), before) << c.message;
    }
    EXPECT_EQ(ReadBytes(dir / "existing"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    // More photos than the table can count.
    std::vector<std::string> many = base;
    many.insert(many.end(), 65536, "p.jpg");
    const TResult r = Tool(dir, many);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("at most 65535 photos"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), before);
}

// A photo that does not decode whole would show grey where it breaks off: create
// refuses it, and every other bad photo, naming it and saying what is wrong.
TEST(QuillaneAlbumTool, CreateRefusesEachBadPhotoSayingWhatIsWrong)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(1000));
    WriteBytes(dir / "good.jpg", NoisyJpeg(false));
    WriteBytes(dir / "harmless-extra.jpg", [] {
        // Bytes left over before the end marker, as some cameras write: the photo is whole.
        std::vector<uint8_t> jpeg = NoisyJpeg(false);
        jpeg.insert(jpeg.end() - 2, {1, 2, 3});
        return jpeg;
    }());
    const std::vector<TBadPhoto> bad = WriteBadPhotos(dir);
    const auto before = Listing(dir);
    for (const TBadPhoto& b : bad) {
        const TResult r = Tool(dir, {"create", "-o", "out", "--player", "player", "good.jpg", b.Name});
        EXPECT_EQ(r.status, 2) << b.Name;
        EXPECT_NE(r.err.find("photo " + b.Name + " " + b.Reason), std::string::npos) << b.Name << ": " << r.err;
        EXPECT_EQ(Listing(dir), before) << b.Name;
    }
    const TResult r = Tool(dir, {"create", "-o", "out", "--player", "player", "good.jpg", "harmless-extra.jpg"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(QuillaneAlbumTool, TurnedPhotosAreStoredUpright)
{
    struct Case {
        int32_t w, h;
        int orientation;
        bool bigEndian;
        bool vertical; // after turning the halves lie above each other
        bool redFirst; // red on top (left), blue at the bottom (right)
        int32_t storedW, storedH;
    } cases[] = {
        {32, 16, 6, false, true, true, 16, 32},   // lossless (whole blocks)
        {30, 20, 6, true, true, true, 20, 30},    // re-encoded (partial blocks)
        {32, 16, 8, false, true, false, 16, 32},  // red ends up at the bottom
        {32, 16, 3, false, false, false, 32, 16}, // upside down: red on the right
        {32, 16, 1, false, false, true, 32, 16},  // upright: byte for byte
    };
    for (const auto& c : cases) {
        TTempDir dir;
        WriteBytes(dir / "player", FakePlayer());
        const auto jpeg = testjpeg::Encode(HalfAndHalf(c.w, c.h), testjpeg::TKind::Rgb, 95, false,
                                           testjpeg::ExifOrientation(c.orientation, c.bigEndian));
        WriteBytes(dir / "p.jpg", jpeg);
        const TResult r = Tool(dir, {"create", "-o", "album", "--player", "player", "p.jpg"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(Tool(dir, {"extract", "album", "x"}).status, 0);
        const auto stored = ReadBytes(dir / "x/page-000.jpg");
        if (c.orientation == 1) {
            EXPECT_EQ(stored, jpeg);
            continue;
        }
        TBitmap b;
        DecodeJpeg(stored.data(), stored.size(), b);
        ASSERT_EQ(b.Width, c.storedW) << c.orientation;
        ASSERT_EQ(b.Height, c.storedH) << c.orientation;
        const uint32_t first = c.vertical ? b.Pixel(b.Width / 2, 2) : b.Pixel(2, b.Height / 2);
        const uint32_t last = c.vertical ? b.Pixel(b.Width / 2, b.Height - 3) : b.Pixel(b.Width - 3, b.Height / 2);
        EXPECT_TRUE(c.redFirst ? IsRed(first) : IsBlue(first)) << c.orientation << std::hex << " " << first;
        EXPECT_TRUE(c.redFirst ? IsBlue(last) : IsRed(last)) << c.orientation << std::hex << " " << last;
        // Where the EXIF block was kept, it now says upright.
        const std::vector<uint8_t> tag = {0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00};
        EXPECT_EQ(std::search(stored.begin(), stored.end(), tag.begin(), tag.end()), stored.end());
    }
}

// The frame of a photo read from its file piece by piece (a big one, past what is read
// first) is the frame of the photo decoded from memory, and a turned photo's is that of
// the photo turned upright, as the album stores it.
TEST(QuillaneAlbumTool, FitReadsABigPhotoAsGoesAndATurnedOneUpright)
{
    TTempDir dir;
    const auto big = testjpeg::Encode(Noise(700, 520, 11), testjpeg::TKind::Rgb, 95);
    ASSERT_GT(big.size(), size_t(300 * 1024));
    const auto turned = testjpeg::Encode(HalfAndHalf(32, 16), testjpeg::TKind::Rgb, 95, false,
                                         testjpeg::ExifOrientation(6, false));
    WriteBytes(dir / "big.jpg", big);
    WriteBytes(dir / "turned.jpg", turned);
    WriteBytes(dir / "player", FakePlayer());
    ASSERT_EQ(Tool(dir, {"create", "-o", "album", "--player", "player", "turned.jpg"}).status, 0);
    ASSERT_EQ(Tool(dir, {"extract", "album", "x"}).status, 0);
    const auto upright = ReadBytes(dir / "x/page-000.jpg");

    const struct {
        const char* file;
        const std::vector<uint8_t>& shown;
    } cases[] = {{"big.jpg", big}, {"turned.jpg", upright}};
    for (const auto& c : cases) {
        TBitmap expected;
        expected.SetSize(160, 90);
        FitPhoto(TJpegPicture(c.shown.data(), c.shown.size()), expected);
        ASSERT_EQ(Tool(dir, {"fit", c.file, "160", "90", "f.ppm"}).status, 0) << c.file;
        const auto ppm = ReadBytes(dir / "f.ppm");
        const std::string head = "P6\n160 90\n255\n";
        ASSERT_EQ(ppm.size(), head.size() + 160 * 90 * 3) << c.file;
        EXPECT_EQ(PpmMismatches(ppm, head, expected), 0u) << c.file;
    }
}

TEST(QuillaneAlbumTool, FitWritesExactlyTheFrame)
{
    TTempDir dir;
    const auto jpeg = testjpeg::Encode(Noise(123, 77, 5));
    WriteBytes(dir / "p.jpg", jpeg);
    TBitmap expected;
    expected.SetSize(97, 61);
    FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), expected);

    ASSERT_EQ(Tool(dir, {"fit", "p.jpg", "97", "61", "f.ppm"}).status, 0);
    const auto ppm = ReadBytes(dir / "f.ppm");
    const std::string head = "P6\n97 61\n255\n";
    ASSERT_EQ(ppm.size(), head.size() + 97 * 61 * 3);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + long(head.size())), head);
    EXPECT_EQ(PpmMismatches(ppm, head, expected), 0u);

    ASSERT_EQ(Tool(dir, {"fit", "p.jpg", "97", "61", "f.png"}).status, 0);
    const QImage png = QImage(QString::fromStdString(dir / "f.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.width(), 97);
    size_t mismatches = 0;
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            mismatches += (png.pixel(x, y) & 0xFFFFFF) != (expected.Pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(mismatches, 0u);
}

// The frame goes into its file while the photo decodes, on whatever thread finished the
// rows; a disk that fills up half-way is still a clear error, the file it would have
// replaced is kept and nothing is left over. A file size limit stands in for the full
// disk; past it, the system would kill a program that does not expect it.
TEST(QuillaneAlbumTool, FitOnAFullDiskFailsAndKeepsTheOldFile)
{
    TTempDir dir;
    WriteBytes(dir / "p.jpg", testjpeg::Encode(Noise(900, 600, 7), testjpeg::TKind::Rgb, 95));
    // The pictures an earlier fit made, as far as the tool looks at them.
    const std::vector<uint8_t> oldPpm = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3};
    const std::vector<uint8_t> oldPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 'o', 'l', 'd'};
    for (const char* out : {"f.ppm", "f.png"}) {
        const std::vector<uint8_t>& earlier = std::string(out) == "f.ppm" ? oldPpm : oldPng;
        WriteBytes(dir / out, earlier);
        const auto before = Listing(dir);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const rlimit small{64 * 1024, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        const TResult r = Tool(dir, {"fit", "p.jpg", "600", "400", out});
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(r.status, 1) << out; // a failure of the machine, not of the command line
        EXPECT_NE(r.err.find(std::string("cannot write ") + out), std::string::npos) << r.err;
        EXPECT_EQ(Listing(dir), before) << out;
        EXPECT_EQ(ReadBytes(dir / out), earlier) << out;
    }
}

// Ended by Ctrl+C, SIGTERM or a hang-up while it writes, create (or web) leaves neither
// its output nor its part-file, and ends by that signal, as a program without a clean-up
// would. The tool counts the photos it adds on a terminal that nobody reads here once
// the count has begun: when the terminal's buffer is full it waits in a write, part-way
// through its output, until the signal comes.
TEST(QuillaneAlbumTool, InterruptedWriteLeavesNoFile)
{
    const struct {
        std::vector<std::string> args;
        std::string output, counting;
    } cases[] = {
        {{"create", "-o", "out", "--player", "player"}, "out", "Adding photos: 1 of"},
#ifdef QUILLANE_WEB_ENGINE
        {{"web", "album", "out"}, "out", "Writing photos: 1 of"},
        {{"web", "album", "--site", "out"}, "out", "Writing photos: 1 of"}, // a part-folder, its files in it
#endif
    };
    for (const auto& c : cases)
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(c.args[0] + " " + strsignal(sig));
            TTempDir dir;
            WriteBytes(dir / "player", FakePlayer(1000));
            WriteBytes(dir / "p.jpg", SolidJpeg(0xFF00FF00));
            TAlbumParts parts;
            parts.Program = FakePlayer();
            parts.Photos.assign(20000, SolidJpeg(0xFF00FF00)); // a count far longer than a terminal holds
            parts.Header = MakeHeader(200, {1});
            WriteBytes(dir / "album", BuildAlbum(parts));
            const auto before = Listing(dir);
            std::vector<std::string> argv = {QUILLANE_ALBUM_TOOL};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            if (c.args[0] == "create")
                argv.insert(argv.end(), 20000, "p.jpg");
            TOnTerminal tool = StartOnTerminal(argv, dir.Path());
            ASSERT_GT(tool.Pid, 0);

            // The first photo counted is in the part-file already.
            EXPECT_TRUE(tool.ReadUntil(c.counting)) << tool.Shown;
            bool writing = false;
            for (const std::string& name : Listing(dir))
                writing |= name.rfind("." + c.output + ".part-", 0) == 0;
            EXPECT_TRUE(writing);

            ::kill(tool.Pid, sig);
            const int raw = tool.Finish();
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << raw;
            EXPECT_EQ(Listing(dir), before);
        }
}

// The tool's registry holds just the part-files in progress: files begun and ended in
// turn, far more than it has room for at once, leave it room for the next, and a signal
// removes exactly the part-files still open.
TEST(QuillaneAlbumTool, InterruptCleanupRemovesOnlyPartFilesInProgress)
{
    TTempDir dir;
    TInterruptCleanup& registry = TInterruptCleanup::Instance();
    std::set<std::string> committed;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        TAtomicFile file(dir / name, 0644, &registry);
        if (i % 2) {
            file.Commit(false);
            committed.insert(name);
        }
    }
    TAtomicFile open1(dir / "a", 0644, &registry), open2(dir / "b", 0644, &registry);
    EXPECT_EQ(Listing(dir).size(), committed.size() + 2);
    registry.RemoveAll(); // what the handler does before the signal ends the tool
    EXPECT_EQ(Listing(dir), committed);
}

TEST(QuillaneAlbumTool, HelpForEveryCommand)
{
    TTempDir dir;
    for (const char* cmd : {"create", "info", "extract", "fit"}) {
        const TResult r = Tool(dir, {cmd, "--help"});
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_EQ(r.out.rfind(std::string("Usage: quillane-album ") + cmd, 0), 0u) << r.out;
    }
    const TResult list = Tool(dir, {"--help"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("extract"), std::string::npos);
    EXPECT_EQ(Tool(dir, {}).status, 2);
    const TResult unknown = Tool(dir, {"burn"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command 'burn'"), std::string::npos);
}
