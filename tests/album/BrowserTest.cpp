#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "AlbumTestUtil.h"
#include "CaptionPainter.h"
#include "JpegDecoder.h"
#include "Random.h"
#include "uBrowser.h"

namespace {

// Photo i is a solid colour that survives JPEG well enough to tell the photos apart.
const uint32_t Colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};

int PhotoShown(const TAlbumBrowser& b)
{
    const TBitmap& s = b.ScreenBitmap();
    if (s.Empty())
        return -1;
    const uint32_t p = s.Pixel(s.Width / 2, s.Height / 2);
    for (int i = 0; i < 5; ++i) {
        const uint32_t c = Colours[i];
        bool near = true;
        for (int shift : {0, 8, 16})
            near = near && std::abs(int((p >> shift) & 0xFF) - int((c >> shift) & 0xFF)) < 16;
        if (near)
            return i;
    }
    return -2;
}

struct TAlbumFixture {
    TTempDir dir;
    std::string path;
    TAlbumFixture(int photos, uint8_t photoOrder, std::vector<uint8_t> effects = {}, uint8_t effectOrder = poForward,
                  std::vector<uint8_t> music = {}, const std::string& musicExt = "", std::string name = "holiday.exe")
    {
        TAlbumParts parts;
        parts.Program = FakeProgram();
        for (int i = 0; i < photos; ++i)
            parts.Photos.push_back(SolidJpeg(Colours[i]));
        parts.Music = std::move(music);
        parts.Header = MakeHeader(1500, effects, photoOrder, effectOrder, musicExt);
        parts.Title = "T\xE9l\xE9";          // Windows-1252, as old albums have it
        parts.Description = "\xC3\xA9t\xC3\xA9"; // UTF-8
        path = dir / name;
        WriteBytes(path, BuildAlbum(parts));
    }
};

// Counts announcements and remembers the index each one saw.
struct TRecorder {
    std::vector<int> seen;
    void Attach(TAlbumBrowser& b)
    {
        b.OnChange = [this](TAlbumBrowser* sender) { seen.push_back(sender->CurrentIndex()); };
    }
};

} // namespace

TEST(AlbumBrowser, OpensWithPhotoZeroFittedAndNoAnnouncement)
{
    TAlbumFixture album(3, poForward);
    TAlbumBrowser b(album.path, 40, 20);
    ASSERT_TRUE(b.Opened());
    EXPECT_EQ(b.PhotoCount(), 3);
    EXPECT_EQ(b.Interval(), 1500);
    EXPECT_EQ(b.CurrentIndex(), 0);
    EXPECT_EQ(b.Title(), "T\xC3\xA9l\xC3\xA9");
    EXPECT_EQ(b.Description(), "\xC3\xA9t\xC3\xA9");
    ASSERT_EQ(b.ScreenBitmap().Width, 40);
    ASSERT_EQ(b.ScreenBitmap().Height, 20);
    EXPECT_EQ(PhotoShown(b), 0);
    EXPECT_EQ(b.ScreenBitmap().Pixel(0, 10), 0u); // a pillarbox bar: the 16x12 photo is 27 wide
    EXPECT_EQ(b.ScreenBitmap().Pixel(20, 10) >> 24, 0xFFu);
}

TEST(AlbumBrowser, MovesAtTheEndsAndInTheMiddle)
{
    struct Case {
        int photos, start;
        const char* op;
        int expected; // -1: nothing happens
    } cases[] = {
        {3, 0, "First", -1},    {3, 1, "First", 0},     {3, 0, "Previous", -1}, {3, 2, "Previous", 1},
        {3, 2, "Next", -1},     {3, 0, "Next", 1},      {3, 2, "Last", -1},     {3, 0, "Last", 2},
        {3, 1, "GoTo 1", 1},    {3, 1, "GoTo -1", -1},  {3, 1, "GoTo 3", -1},   {3, 1, "GoTo 2", 2},
        {1, 0, "First", -1},    {1, 0, "Previous", -1}, {1, 0, "Next", -1},     {1, 0, "Last", -1},
        {1, 0, "GoTo 0", 0},    {0, 0, "Last", -1},     {0, 0, "GoTo 0", -1},   {0, 0, "Next", -1},
    };
    for (const auto& c : cases) {
        TAlbumFixture album(c.photos, poForward);
        TAlbumBrowser b(album.path, 32, 24);
        b.GoTo(c.start);
        TRecorder rec;
        rec.Attach(b);
        const std::string op = c.op;
        if (op == "First")
            b.First();
        else if (op == "Previous")
            b.Previous();
        else if (op == "Next")
            b.Next();
        else if (op == "Last")
            b.Last();
        else
            b.GoTo(std::stoi(op.substr(5)));
        const std::string what = std::to_string(c.photos) + " photos at " + std::to_string(c.start) + ": " + op;
        if (c.expected < 0) {
            EXPECT_TRUE(rec.seen.empty()) << what;
            EXPECT_EQ(b.CurrentIndex(), c.photos ? c.start : 0) << what;
        } else {
            EXPECT_EQ(rec.seen, std::vector<int>{c.expected}) << what;
            EXPECT_EQ(PhotoShown(b), c.expected) << what;
        }
    }
}

TEST(AlbumBrowser, AdvanceFollowsThePhotoOrder)
{
    struct Case {
        uint8_t order;
        int photos, start, steps;
        std::vector<int> expected;
    } cases[] = {
        {poForward, 3, 1, 3, {2, 0, 1}},  {poBackward, 3, 1, 3, {0, 2, 1}}, {poForward, 1, 0, 2, {}},
        {poBackward, 1, 0, 2, {}},        {7, 3, 1, 2, {}},                 {poRandom, 1, 0, 2, {0, 0}},
        {poRandom, 0, 0, 2, {}},
    };
    for (const auto& c : cases) {
        TAlbumFixture album(c.photos, c.order);
        TAlbumBrowser b(album.path, 32, 24);
        b.GoTo(c.start);
        TRecorder rec;
        rec.Attach(b);
        for (int i = 0; i < c.steps; ++i)
            b.Advance();
        EXPECT_EQ(rec.seen, c.expected) << "order " << int(c.order) << " with " << c.photos;
    }

    // Random order draws from the browser's generator, the same photo may come again.
    TAlbumFixture album(5, poRandom);
    TAlbumBrowser b(album.path, 32, 24);
    TRecorder rec;
    rec.Attach(b);
    TRandom rng(12345);
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(rng.Next(5));
    b.Generator().SetSeed(12345);
    for (int i = 0; i < 12; ++i)
        b.Advance();
    EXPECT_EQ(rec.seen, expected);
    EXPECT_EQ(PhotoShown(b), expected.back());
}

TEST(AlbumBrowser, NextEffectFromTheStartOfTheRunInEveryOrder)
{
    struct Case {
        uint8_t order;
        std::vector<uint8_t> effects;
        std::vector<int> expected;
    } cases[] = {
        {poForward, {7, 0, 9}, {7, 0, 9, 7, 0}},
        {poBackward, {7, 0, 9}, {9, 0, 7, 9, 0}},
        {poForward, {5}, {5, 5, 5}},
        {poBackward, {5}, {5, 5, 5}},
        {poForward, {}, {0, 0}},
        {9, {4, 6}, {0, 0}}, // an unknown order has no position to return
    };
    for (const auto& c : cases) {
        TAlbumFixture album(1, poForward, c.effects, c.order);
        TAlbumBrowser b(album.path, 8, 8);
        std::vector<int> got;
        for (size_t i = 0; i < c.expected.size(); ++i)
            got.push_back(b.NextEffect());
        EXPECT_EQ(got, c.expected) << "order " << int(c.order);
    }

    TAlbumFixture album(1, poForward, {11, 12, 13, 14}, poRandom);
    TAlbumBrowser b(album.path, 8, 8);
    TRandom rng(99);
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back(11 + rng.Next(4));
    b.Generator().SetSeed(99);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.NextEffect(), expected[size_t(i)]);

    // The position is the browser's own: it goes on across its photos, and another
    // browser of the same album (another run) starts from the start.
    TAlbumFixture forward(2, poForward, {1, 2, 3, 4}, poForward);
    TAlbumBrowser first(forward.path, 8, 8);
    EXPECT_EQ(first.NextEffect(), 1);
    first.Advance();
    EXPECT_EQ(first.NextEffect(), 2);
    TAlbumBrowser second(forward.path, 8, 8);
    EXPECT_EQ(second.NextEffect(), 1);
}

TEST(AlbumBrowser, AnEmptyEntryKeepsThePreviousPhotoButIsAnnounced)
{
    TTempDir dir;
    TAlbumParts parts;
    parts.Program = FakeProgram();
    parts.Photos = {SolidJpeg(Colours[0]), {}, SolidJpeg(Colours[2])};
    parts.Header = MakeHeader(1000, {});
    WriteBytes(dir / "a.exe", BuildAlbum(parts));
    TAlbumBrowser b(dir / "a.exe", 32, 24);
    TRecorder rec;
    rec.Attach(b);
    b.Next();
    EXPECT_EQ(rec.seen, std::vector<int>{1});
    EXPECT_EQ(PhotoShown(b), 0);
    TBitmap thumb = testjpeg::Solid(3, 3, 0xFF123456);
    b.GetThumbnail(1, &thumb);
    EXPECT_EQ(thumb.Width, 3);
    b.Next();
    EXPECT_EQ(PhotoShown(b), 2);
}

TEST(AlbumBrowser, NotAnAlbum)
{
    TTempDir dir;
    WriteBytes(dir / "plain.exe", FakeProgram(500));
    TAlbumBrowser b(dir / "plain.exe", 32, 24);
    EXPECT_FALSE(b.Opened());
    EXPECT_EQ(b.PhotoCount(), 0);
    EXPECT_EQ(b.Interval(), 0);
    EXPECT_EQ(b.Title(), "");
    EXPECT_TRUE(b.ScreenBitmap().Empty());
    TRecorder rec;
    rec.Attach(b);
    b.Last();
    b.GoTo(0);
    b.Advance();
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(b.NextEffect(), 0);
    EXPECT_EQ(b.ExtractMusic(dir / "plain.exe"), "");
    TCanvas canvas(4, 4);
    b.PaintTo(canvas);
    TBitmap copy = testjpeg::Solid(2, 2, 1);
    b.CopyCurrentTo(&copy);
    EXPECT_EQ(copy.Width, 2);
}

TEST(AlbumBrowser, PaintCopyAndThumbnails)
{
    TAlbumFixture album(2, poForward);
    TAlbumBrowser b(album.path, 32, 24);
    TCanvas canvas(40, 30);
    int changed = 0;
    canvas.OnChanged = [&] { ++changed; };
    b.PaintTo(canvas);
    EXPECT_EQ(changed, 1);
    {
        TCanvasLock lock(canvas);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(canvas.Image().Pixel(x, y), b.ScreenBitmap().Pixel(x, y));
    }
    TBitmap copy;
    b.CopyCurrentTo(&copy);
    EXPECT_EQ(copy.Pixels, b.ScreenBitmap().Pixels);
    b.CopyCurrentTo(nullptr);

    TBitmap thumb;
    b.GetThumbnail(1, &thumb);
    EXPECT_EQ(thumb.Width, 16);
    EXPECT_EQ(thumb.Height, 12);
    b.GetThumbnail(1, &thumb, 4);
    EXPECT_EQ(thumb.Width, 4);
    EXPECT_EQ(thumb.Height, 3);
    TBitmap untouched = testjpeg::Solid(1, 1, 7);
    b.GetThumbnail(2, &untouched);
    b.GetThumbnail(-1, &untouched);
    EXPECT_EQ(untouched.Pixel(0, 0), 7u);
}

TEST(AlbumBrowser, ThumbnailsOnSeveralThreadsWhileTheUserMoves)
{
    TAlbumFixture album(5, poForward);
    TAlbumBrowser b(album.path, 64, 48);
    std::vector<TBitmap> reference(5);
    for (int i = 0; i < 5; ++i)
        b.GetThumbnail(i, &reference[size_t(i)]);
    std::atomic<int> mismatches{0};
    auto worker = [&] {
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < 5; ++i) {
                TBitmap t;
                b.GetThumbnail(i, &t);
                if (t.Pixels != reference[size_t(i)].Pixels)
                    ++mismatches;
            }
    };
    std::thread t1(worker), t2(worker);
    for (int round = 0; round < 20; ++round)
        b.Advance();
    t1.join();
    t2.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(AlbumBrowser, ExtractMusicNamesAndSafety)
{
    const std::vector<uint8_t> music = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    struct Case {
        std::string exe, ext, expectedName;
    } cases[] = {
        {"holiday.exe", ".mid", "holiday.mid"},
        {"holiday", ".mid", "hol.mid"},      // no extension: still four characters go
        {"ab", ".ogg", ".ogg"}, // a short name never reaches into the folder's own name
        {"trip.exe", ".abcdefghi", "trip.abcdefghi"},
        {"trip.exe", "/../../x", "trip....x"}, // separators cannot lead out of the folder
        {"x.exe", "..", "x.."},
        {"abcd", "..", "quillane-music.."}, // the name alone would be ".."
    };
    for (const auto& c : cases) {
        TTempDir tmp;
        setenv("TMPDIR", tmp.Path().c_str(), 1);
        TAlbumFixture album(1, poForward, {}, poForward, music, c.ext, c.exe);
        TAlbumBrowser b(album.path, 8, 8);
        const std::string path = b.ExtractMusic("/some/where/" + c.exe);
        const std::filesystem::path file(path);
        EXPECT_EQ(file.filename(), c.expectedName) << c.exe << " " << c.ext;
        EXPECT_EQ(file.parent_path().parent_path(), tmp.Path()) << c.exe << " " << c.ext;
        EXPECT_EQ(ReadBytes(path), music) << c.exe << " " << c.ext;
        TAlbumBrowser::RemoveExtractedMusic(path);
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << c.exe << " " << c.ext;
    }

    TTempDir tmp;
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    TAlbumFixture album(1, poForward, {}, poForward, music, ".mid");
    TAlbumBrowser b(album.path, 8, 8);
    // A file or link of the same name already there is neither used nor touched: the
    // music goes into a directory of this run's own, readable by the user alone.
    WriteBytes(tmp / "holiday.mid", {'o', 'l', 'd'});
    WriteBytes(tmp / "victim", {'v'});
    ASSERT_EQ(symlink((tmp / "victim").c_str(), (tmp / "trap.mid").c_str()), 0);
    const std::string first = b.ExtractMusic("holiday.exe");
    const std::string trap = b.ExtractMusic("trap.exe");
    EXPECT_EQ(ReadBytes(first), music);
    EXPECT_EQ(ReadBytes(trap), music);
    EXPECT_EQ(ReadBytes(tmp / "holiday.mid"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes(tmp / "victim"), std::vector<uint8_t>{'v'});
    struct stat st {};
    ASSERT_EQ(stat(std::filesystem::path(first).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second copy of the album running at once has a file of its own.
    TAlbumBrowser other(album.path, 8, 8);
    const std::string second = other.ExtractMusic("holiday.exe");
    EXPECT_NE(second, first);
    TAlbumBrowser::RemoveExtractedMusic(second);
    EXPECT_EQ(ReadBytes(first), music);
    TAlbumBrowser::RemoveExtractedMusic(first);
    TAlbumBrowser::RemoveExtractedMusic(trap);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"holiday.mid", "trap.mid", "victim"}));
    // The temporary directory ends without a slash or with one alike.
    setenv("TMPDIR", (tmp.Path().string() + "/").c_str(), 1);
    const std::string fresh = b.ExtractMusic("fresh.exe");
    EXPECT_EQ(std::filesystem::path(fresh).parent_path().parent_path(), tmp.Path());
    TAlbumBrowser::RemoveExtractedMusic(fresh);

    TAlbumFixture silent(1, poForward, {}, poForward, {}, ".mid");
    TAlbumBrowser quiet(silent.path, 8, 8);
    EXPECT_EQ(quiet.ExtractMusic("holiday.exe"), "");
    unsetenv("TMPDIR");
}

// Preparing ahead: the photo prepared is the one the slide show or the last step makes
// likely, and the photo shown after a step is the one a plain decode gives.
TEST(AlbumBrowser, PreparesTheLikelyNextPhotoAndShowsTheSame)
{
    struct Case {
        uint8_t order;
        std::vector<char> steps; // n = Next, p = Previous, a = Advance, l = Last, f = First
        std::vector<int> prepared; // after opening, then after each step
    } cases[] = {
        {poForward, {'n', 'n', 'p', 'a', 'l', 'p', 'a'}, {1, 2, 3, 0, 3, 0, 2, 0}},
        {poBackward, {'a', 'a', 'n', 'f'}, {4, 3, 2, -1, 1}},
        {7, {'l', 'p', 'n'}, {1, -1, 2, -1}}, // an unknown order: never round an end
    };
    for (const auto& c : cases) {
        TAlbumFixture album(5, c.order);
        TAlbumBrowser plain(album.path, 32, 24), b(album.path, 32, 24);
        b.PrepareAhead(true);
        std::vector<int> prepared = {b.PreparedIndex()};
        for (char s : c.steps) {
            for (TAlbumBrowser* x : {&plain, &b})
                s == 'n' ? x->Next() : s == 'p' ? x->Previous() : s == 'a' ? x->Advance() : s == 'l' ? x->Last()
                                                                                                  : x->First();
            prepared.push_back(b.PreparedIndex());
            ASSERT_EQ(b.CurrentIndex(), plain.CurrentIndex());
            EXPECT_TRUE(b.ScreenBitmap().Pixels == plain.ScreenBitmap().Pixels) << "after " << s;
        }
        EXPECT_EQ(prepared, c.prepared) << "order " << int(c.order);
    }
}

// In random order the next photo is drawn as soon as one is shown, so it can be
// prepared; each photo shown is still one draw of the generator, in turn.
TEST(AlbumBrowser, RandomOrderDrawsAheadWithTheSameDraws)
{
    TAlbumFixture album(5, poRandom);
    TAlbumBrowser b(album.path, 32, 24);
    TRandom rng(777);
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(rng.Next(5));
    b.Generator().SetSeed(777);
    b.PrepareAhead(true);
    TRecorder rec;
    rec.Attach(b);
    std::vector<int> prepared = {b.PreparedIndex()};
    for (int i = 0; i + 1 < 40; ++i) {
        b.Advance();
        EXPECT_EQ(PhotoShown(b), b.CurrentIndex());
        prepared.push_back(b.PreparedIndex());
    }
    EXPECT_EQ(rec.seen, std::vector<int>(expected.begin(), expected.end() - 1));
    // What is prepared is the draw for the next step (none when it is this photo again).
    for (size_t i = 0; i < prepared.size(); ++i)
        EXPECT_EQ(prepared[i], i > 0 && expected[i] == expected[i - 1] ? -1 : expected[i]) << i;
}

// A photo's caption is painted on its screen picture, the same whether the photo was
// prepared ahead or decoded on the spot; a photo without one, and everything outside
// the caption's band, is the picture an album without captions gives.
TEST(AlbumBrowser, PaintsEachPhotosCaptionOnItsPicture)
{
    const int32_t w = 160, h = 90;
    TTempDir dir;
    TAlbumParts parts;
    parts.Program = FakeProgram();
    for (int i = 0; i < 3; ++i)
        parts.Photos.push_back(SolidJpeg(Colours[i]));
    parts.Header = MakeHeader(1500, {}, poForward);
    const std::string plainPath = dir / "plain.exe", captionedPath = dir / "captioned.exe";
    WriteBytes(plainPath, BuildAlbum(parts));
    parts.Show.emplace();
    parts.Show->Photos.resize(3);
    parts.Show->Photos[1].Caption = {"one", TCaptionPlace::Bottom, 150};
    parts.Show->Photos[2].Caption = {"</b> two", TCaptionPlace::Top, 200};
    WriteBytes(captionedPath, BuildAlbum(parts));

    TAlbumBrowser plain(plainPath, w, h), direct(captionedPath, w, h), ahead(captionedPath, w, h);
    ahead.PrepareAhead(true);
    for (int step = 0; step < 4; ++step) {
        const int32_t index = direct.CurrentIndex();
        SCOPED_TRACE("photo " + std::to_string(index));
        ASSERT_EQ(ahead.CurrentIndex(), index);
        EXPECT_TRUE(ahead.ScreenBitmap().Pixels == direct.ScreenBitmap().Pixels);
        const TCaption& caption = parts.Show->Photos[size_t(index)].Caption;
        const TRect band = DrawCaptionMasks(caption, w, h).Band;
        bool bandDiffers = false;
        for (int32_t y = 0; y < h; ++y) {
            const bool same = std::equal(plain.ScreenBitmap().Scanline(y), plain.ScreenBitmap().Scanline(y) + w,
                                         direct.ScreenBitmap().Scanline(y));
            if (y >= band.Top && y < band.Bottom)
                bandDiffers = bandDiffers || !same;
            else
                EXPECT_TRUE(same) << "row " << y;
        }
        EXPECT_EQ(bandDiffers, !caption.Text.empty());
        for (TAlbumBrowser* b : {&plain, &direct, &ahead})
            b->Next();
    }
}

// A photo that moves is prescaled where it is prepared ahead: stepping through a show of
// moving photos, the browser that prepares ahead prescales nothing on the caller's
// thread, and every photo it gives moves under the same plan, with the same pixels, as
// that of a browser that prepares nothing and prescales each one on the spot.
TEST(AlbumBrowser, AMovingPhotoPreparedAheadComesPrescaled)
{
    struct TCounting : TAlbumBrowser {
        using TAlbumBrowser::TAlbumBrowser;
        int32_t prescales = 0;
        TBitmap PrescaleHere(const TPicture& photo, TPrescaleSize size) override
        {
            ++prescales;
            return TAlbumBrowser::PrescaleHere(photo, size);
        }
    };
    const int32_t w = 96, h = 54;
    TTempDir dir;
    TAlbumParts parts;
    parts.Program = FakeProgram();
    TBitmap texture;
    texture.SetSize(300, 200);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
            texture.Scanline(y)[x] = 0xFF000000u | uint32_t(x * 255 / 300) << 16 | uint32_t((x * 7 + y * 13) & 0xFF) << 8 |
                                     uint32_t(y * 255 / 200);
    for (int i = 0; i < 4; ++i)
        parts.Photos.push_back(testjpeg::Encode(texture, testjpeg::TKind::Rgb, 90 - i));
    parts.Header = MakeHeader(3000, {}, poForward);
    parts.Show.emplace();
    parts.Show->Photos.resize(4);
    parts.Show->Photos[0].Motion.Kind = TMotionKind::Auto;
    parts.Show->Photos[1].Motion = {TMotionKind::Custom, {20, 10, 100, 80}, {150, 90, 140, 100}, TEasing::EaseInOut};
    parts.Show->Photos[3].Motion.Kind = TMotionKind::Auto; // photo 2 stands still
    parts.Show->Photos[3].Caption = {"moving", TCaptionPlace::Bottom, 200};
    const std::string path = dir / "moving.exe";
    WriteBytes(path, BuildAlbum(parts));

    TCounting plain(path, w, h), ahead(path, w, h);
    plain.Generator().SetSeed(2024);
    ahead.Generator().SetSeed(2024);
    ahead.PrepareAhead(true);
    int32_t moving = 0;
    for (int32_t place = 1; place <= 9; ++place) { // twice round, from photo 1
        plain.Advance();
        ahead.Advance();
        ASSERT_EQ(ahead.CurrentIndex(), plain.CurrentIndex());
        SCOPED_TRACE("photo " + std::to_string(plain.CurrentIndex()));
        const TMotionPhoto expected = plain.CurrentMotionPhoto(place), got = ahead.CurrentMotionPhoto(place);
        ASSERT_EQ(got.Empty(), expected.Empty());
        if (expected.Empty())
            continue;
        ++moving;
        EXPECT_TRUE(got.Plan().Moves);
        EXPECT_EQ(got.Plan(), expected.Plan());
        for (double at : {0.0, 1234.5, double(expected.Plan().SpanMs)}) {
            TBitmap a, b;
            expected.DrawAt(at, a);
            got.DrawAt(at, b);
            EXPECT_TRUE(a.Pixels == b.Pixels) << "at " << at;
        }
    }
    EXPECT_EQ(moving, 7);
    EXPECT_EQ(plain.prescales, moving);
    EXPECT_EQ(ahead.prescales, 0);
}
