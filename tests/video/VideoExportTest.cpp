// Exports small albums and reads the files back with FFmpeg's decoders: the lossless
// frames against the player's engine driven by hand, the streams of the other kinds,
// the music's length and loop rule, cancelling, and the tool's input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/wait.h>

#include <QImage>

#include "../album/AlbumTestUtil.h"
#include "AlbumWriter.h"
#include "CaptionPainter.h"
#include "DecodedVideo.h"
#include "MidiFile.h"
#include "MusicSource.h"
#include "PatternBitmap.h"
#include "QtBitmap.h"
#include "VideoError.h"
#include "VideoExport.h"
#include "uBrowser.h"
#include "uEffect.h"

namespace {

constexpr int32_t W = 96, H = 64;

// A photo with detail everywhere, so a frame drawn from the wrong place shows.
std::vector<uint8_t> PatternJpeg(int32_t w, int32_t h, uint32_t salt)
{
    return testjpeg::Encode(PatternBitmap(w, h, salt), testjpeg::TKind::Rgb, 95);
}

// 16-bit mono PCM at 22050 Hz: a 440 Hz tone of the given length.
std::vector<uint8_t> ToneWav(double seconds)
{
    const uint32_t rate = 22050, n = uint32_t(seconds * rate);
    std::vector<uint8_t> w;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(uint8_t(v >> (8 * i)));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    put(36 + n * 2, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put(n * 2, 4);
    for (uint32_t i = 0; i < n; ++i)
        put(uint32_t(int16_t(12000 * std::sin(2 * M_PI * 440 * i / rate))) & 0xFFFF, 2);
    return w;
}

// A piece of 0.4 s: one long note.
std::vector<uint8_t> ShortMidi()
{
    TMidiWriter m(480);
    m.Tempo(0, 500000); // 480 ticks = 0.5 s
    m.Program(0, 0, 0);
    m.Note(0, 384, 0, 60, 110);
    return m.Build(384);
}

struct TFixture {
    TTempDir dir;
    std::string album;
    TAlbumParts parts;

    // Photos of three shapes (bars left-right, top-bottom, none), interval 200 ms.
    explicit TFixture(const std::vector<uint8_t>& music = {}, const std::string& musicExt = {})
    {
        parts.Program = FakeProgram();
        parts.Photos = {PatternJpeg(200, 100, 0x00), PatternJpeg(60, 90, 0x5A), PatternJpeg(W, H, 0xC3)};
        parts.Header = MakeHeader(200, {13, 5}, poForward, poForward, musicExt);
        parts.Music = music;
        album = dir / "album";
        WriteBytes(album, BuildAlbum(parts));
    }

    TVideoJob Job(const std::string& out) const
    {
        TVideoJob job;
        job.Album = album;
        job.Output = dir / out;
        job.Width = W;
        job.Height = H;
        job.Seed = 4242;
        job.Lossless = out.ends_with(".mkv");
        return job;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TBitmap Rgb(const TBitmap& b)
{
    TBitmap c = b;
    for (auto& p : c.Pixels)
        p &= 0xFFFFFFu;
    return c;
}

bool Export(TVideoExport& video)
{
    std::atomic<bool> cancel{false};
    return video.Run(nullptr, cancel);
}

TEST(VideoExport, LosslessFramesAreThePlayersScreenInOrder)
{
    TFixture f(ToneWav(1.5), ".wav");
    TVideoExport video(f.Job("show.mkv"));
    ASSERT_TRUE(Export(video));
    const TDecodedVideo v = DecodeVideoFile(f.dir / "show.mkv", true);
    EXPECT_EQ(v.VideoCodec, "ffv1");
    EXPECT_EQ(v.AudioCodec, "flac");
    EXPECT_EQ(v.Width, W);
    EXPECT_EQ(v.Height, H);

    // Photo 0 held 200 ms (5 frames), 25 frames of id 13, 5 of photo 1, 26 frames of
    // id 5 (from Progress 0), 5 of photo 2: 2640 ms.
    ASSERT_EQ(v.Frames.size(), 66u);
    EXPECT_EQ(video.Timeline().FrameCount, 66);

    // The player's own pieces, driven by hand: the browser fits, the engine draws on
    // a canvas from the generator seeded once.
    TAlbumBrowser browser(f.album, W, H);
    std::vector<TBitmap> expected;
    const TBitmap photo0 = Rgb(browser.ScreenBitmap());
    for (int i = 0; i < 5; ++i)
        expected.push_back(photo0);
    TCanvas canvas(W, H);
    canvas.Image() = browser.ScreenBitmap();
    TEffect effect(canvas, W, H);
    effect.Generator().SetSeed(4242);
    const struct {
        int32_t photo;
        uint8_t id;
        int32_t firstProgress;
    } steps[] = {{1, 13, 4}, {2, 5, 0}};
    for (const auto& s : steps) {
        browser.GoTo(s.photo);
        TBitmap picture;
        browser.CopyCurrentTo(&picture);
        effect.SetPicture(&picture);
        effect.EffectType = s.id;
        for (int32_t p = s.firstProgress; p <= 100; p += 4) {
            effect.RenderFrameAt(p);
            expected.push_back(Rgb(canvas.Image()));
        }
        for (int i = 0; i < 5; ++i)
            expected.push_back(Rgb(browser.ScreenBitmap())); // the hold: the photo fitted
    }
    ASSERT_EQ(expected.size(), 66u);
    for (size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(v.Frames[k].Pixels, expected[k].Pixels) << "frame " << k;
    // The random dissolve really is part-way in its middle frames.
    EXPECT_NE(v.Frames[15].Pixels, v.Frames[4].Pixels);
    EXPECT_NE(v.Frames[15].Pixels, v.Frames[30].Pixels);

    // The sound: exactly the album's length; the tone of 1.5 s plays once.
    EXPECT_EQ(v.AudioRate, 48000);
    EXPECT_EQ(v.Audio.size(), size_t(2640 * 48) * 2);
    EXPECT_GT(Loudness(v, 0.1, 1.4), 0.1);
    EXPECT_LT(Loudness(v, 1.6, 2.6), 1e-4);
}

// Photos with their own hold times from the album's show section stay for them in the
// video: 400 ms (10 frames), the interval of 200 ms (5), then 600 ms (15).
TEST(VideoExport, EachPhotoStaysForItsOwnHold)
{
    TFixture f;
    f.parts.Header = MakeHeader(200, {});
    f.parts.Show.emplace();
    f.parts.Show->Photos.resize(3);
    f.parts.Show->Photos[0].HoldMs = 400;
    f.parts.Show->Photos[2].HoldMs = 600;
    WriteBytes(f.album, BuildAlbum(f.parts));
    TVideoExport video(f.Job("show.mkv"));
    ASSERT_TRUE(Export(video));
    const TDecodedVideo v = DecodeVideoFile(f.dir / "show.mkv", true);
    ASSERT_EQ(v.Frames.size(), 30u);
    TAlbumBrowser browser(f.album, W, H);
    for (const auto& [photo, from, to] : {std::tuple{0, 0, 10}, std::tuple{1, 10, 15}, std::tuple{2, 15, 30}}) {
        browser.GoTo(photo);
        const TBitmap expected = Rgb(browser.ScreenBitmap());
        for (int k = from; k < to; ++k)
            ASSERT_EQ(v.Frames[size_t(k)].Pixels, expected.Pixels) << "frame " << k;
    }
}

// A photo's caption is part of its picture, still or moving: the frames that show the
// photo, and the transitions into it and out of it, carry it; nothing outside its band
// changes and the photo before it shows none.
TEST(VideoExport, CaptionGoesWithItsPhotoThroughTransitions)
{
    for (const TMotionKind motion : {TMotionKind::None, TMotionKind::Auto}) {
        SCOPED_TRACE(motion == TMotionKind::None ? "still photos" : "moving photos");
        TFixture plain, captioned;
        for (TFixture* f : {&plain, &captioned}) {
            f->parts.Show.emplace();
            f->parts.Show->Photos.resize(3);
            for (TShowPhoto& p : f->parts.Show->Photos)
                p.Motion.Kind = motion;
        }
        TCaption& caption = captioned.parts.Show->Photos[1].Caption;
        caption.Text = "Hi!";
        caption.SizePermille = 250;
        WriteBytes(plain.album, BuildAlbum(plain.parts));
        WriteBytes(captioned.album, BuildAlbum(captioned.parts));
        TVideoExport plainVideo(plain.Job("plain.mkv")), captionedVideo(captioned.Job("captioned.mkv"));
        ASSERT_TRUE(Export(plainVideo));
        ASSERT_TRUE(Export(captionedVideo));
        const TDecodedVideo a = DecodeVideoFile(plain.dir / "plain.mkv", true);
        const TDecodedVideo b = DecodeVideoFile(captioned.dir / "captioned.mkv", true);
        ASSERT_EQ(a.Frames.size(), b.Frames.size());
        const TRect band = DrawCaptionMasks(caption, W, H).Band;
        ASSERT_FALSE(band.IsEmpty());
        // Photo 0 for 200 ms (5 frames), 25 transition frames to photo 1, its 5 held, 26
        // to photo 2 and its 5.
        ASSERT_EQ(a.Frames.size(), 66u);
        std::vector<bool> differs;
        for (size_t k = 0; k < a.Frames.size(); ++k) {
            bool inBand = false;
            for (int32_t y = 0; y < H; ++y) {
                const bool same =
                    std::equal(a.Frames[k].Scanline(y), a.Frames[k].Scanline(y) + W, b.Frames[k].Scanline(y));
                if (y < band.Top || y >= band.Bottom)
                    ASSERT_TRUE(same) << "frame " << k << " row " << y;
                else
                    inBand = inBand || !same;
            }
            differs.push_back(inBand);
        }
        for (size_t k = 0; k < 5; ++k)
            EXPECT_FALSE(differs[k]) << "frame " << k;
        for (size_t k = 30; k < 35; ++k)
            EXPECT_TRUE(differs[k]) << "frame " << k;
        // The transitions draw it in and out by parts.
        EXPECT_GT(std::count(differs.begin() + 5, differs.begin() + 30, true), 5);
        EXPECT_GT(std::count(differs.begin() + 35, differs.begin() + 61, true), 5);
        EXPECT_FALSE(differs.back());
    }
}

// One pass of the music, as fitting a show to it counts it: a MIDI piece by its tempo
// map (not looped, whatever its name), anything else decoded to its end.
TEST(VideoExport, MusicLengthIsOnePass)
{
    EXPECT_EQ(MusicLengthMs(ShortMidi()), 400);
    EXPECT_NEAR(double(MusicLengthMs(ToneWav(3.0))), 3000.0, 1.0);
    EXPECT_NEAR(double(MusicLengthMs(ToneWav(0.25))), 250.0, 1.0);
    EXPECT_THROW(MusicLengthMs({'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}), EVideoInputError);
}

TEST(VideoExport, Mp4AndWebmHaveTheirStreamsAndLength)
{
    TFixture f(ToneWav(3.0), ".wav");
    const struct {
        const char* name;
        const char* video;
        const char* audio;
    } kinds[] = {{"show.mp4", "h264", "aac"}, {"show.webm", "vp9", "opus"}};
    for (const auto& k : kinds) {
        TVideoExport video(f.Job(k.name));
        ASSERT_TRUE(Export(video));
        const TDecodedVideo v = DecodeVideoFile(f.dir / k.name, false);
        EXPECT_EQ(v.VideoCodec, k.video) << k.name;
        EXPECT_EQ(v.AudioCodec, k.audio) << k.name;
        EXPECT_EQ(v.PixelFormat, "yuv420p") << k.name;
        // A held photo is one frame that lasts: the first, 25 + 26 transition frames
        // and the last, which ends the video on time; every one decodes.
        EXPECT_EQ(v.VideoFrames, 53) << k.name;
        // Each shows at its time in the show (from the first frame's, which the Opus
        // encoder's delay moves a little): photo 0 at 0, the transition from 0.2 s a
        // frame every 40 ms, the next from 1.4 s, the last frame at 2.6 s.
        ASSERT_EQ(v.FrameTimes.size(), 53u) << k.name;
        std::vector<double> times = {0.0};
        for (int i = 0; i < 25; ++i)
            times.push_back(0.2 + 0.04 * i);
        for (int i = 0; i < 26; ++i)
            times.push_back(1.4 + 0.04 * i);
        times.push_back(2.6);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(v.FrameTimes[i] - v.FrameTimes[0], times[i], 0.002) << k.name << " frame " << i;
        EXPECT_NEAR(v.DurationSeconds, 2.64, 0.06) << k.name;
        EXPECT_NEAR(v.AudioSeconds, 2.64, 0.06) << k.name;
        EXPECT_GT(Loudness(v, 0.2, 1.5), 0.05) << k.name;
    }
}

TEST(VideoExport, MidiStartsAgainOnlyUnderItsLoopingName)
{
    // A piece of 0.4 s under a 2.64 s show: ".mid" loops, ".midi" plays once.
    for (const char* ext : {".mid", ".midi"}) {
        TFixture f(ShortMidi(), ext);
        TVideoExport lossless(f.Job("show.mkv"));
        ASSERT_TRUE(Export(lossless));
        const TDecodedVideo v = DecodeVideoFile(f.dir / "show.mkv", false);
        EXPECT_NEAR(v.AudioSeconds, 2.64, 1e-6) << ext;
        EXPECT_GT(Loudness(v, 0.0, 0.4), 0.01) << ext;
        if (std::strcmp(ext, ".mid") == 0)
            EXPECT_GT(Loudness(v, 1.2, 1.6), 0.01) << ext;
        else
            EXPECT_LT(Loudness(v, 1.2, 1.6), 0.002) << ext;
        // Faded out: the last 20 ms are near silence.
        EXPECT_LT(Loudness(v, 2.62, 2.64), 0.01) << ext;
    }
}

TEST(VideoExport, CancelledOrFailedLeavesNoFile)
{
    TFixture f;
    const std::vector<std::string> before = f.Files();
    {
        TVideoExport video(f.Job("show.mp4"));
        std::atomic<bool> cancel{false};
        int64_t last = 0;
        EXPECT_FALSE(video.Run(
            [&](const TVideoProgress& p) {
                last = p.Frame;
                if (p.Frame == 10)
                    cancel.store(true);
            },
            cancel));
        EXPECT_EQ(last, 10);
    }
    EXPECT_EQ(f.Files(), before);

    // A folder that does not exist: an error, and nothing anywhere.
    TVideoJob job = f.Job("show.mp4");
    job.Output = f.dir / "missing/show.mp4";
    TVideoExport video(job);
    EXPECT_THROW(Export(video), std::runtime_error);
    EXPECT_EQ(f.Files(), before);
}

TEST(VideoExport, ToolRefusesBadInputWithStatus2BeforeWriting)
{
    TFixture f;
    TAlbumParts broken = f.parts;
    broken.Photos[1] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    WriteBytes(f.dir / "broken", BuildAlbum(broken));
    WriteBytes(f.dir / "notes.mp3", std::vector<uint8_t>(300, 'x'));
    const std::string album = f.album, out = f.dir / "out";
    const struct {
        std::string args;
        std::string file;
    } cases[] = {
        {f.dir / "nothing " + out + ".mp4", out + ".mp4"},
        {album + " " + out + ".avi", out + ".avi"},
        {album + " " + out + ".mp4 --size 95x64", out + ".mp4"},
        {album + " " + out + ".mp4 --fps 0", out + ".mp4"},
        {album + " " + out + ".mp4 --size 16384x16384", out + ".mp4"},
        {album + " " + out + ".webm --size 16384x16384", out + ".webm"},
        {album + " " + out + ".mkv --lossless --size 16384x16384", out + ".mkv"},
        {f.dir / "broken " + out + ".mp4", out + ".mp4"},
        {album + " " + out + ".mp4 --lossless", out + ".mp4"},
        {album + " " + out + ".mkv", out + ".mkv"},
        {album + " " + out + ".mkv --lossless --quality 10", out + ".mkv"},
        {album + " " + out + ".mp4 --quality 52", out + ".mp4"},
        {album + " " + out + ".mp4 --music " + f.dir / "notes.mp3", out + ".mp4"},
        {f.dir / "notes.mp3 " + out + ".mp4", out + ".mp4"},
    };
    const std::vector<std::string> before = f.Files();
    for (const auto& c : cases) {
        const std::string command = std::string(QUILLANE_ALBUM_TOOL) + " video " + c.args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.args;
        EXPECT_EQ(f.Files(), before) << c.args;
    }
}

// A size the encoders refuse is an input error found before the plan: FFmpeg takes a
// picture only while 8 x (width + 128) x (height + 128) stays below 2^31.
TEST(VideoExport, SizesTheEncodersRefuseAreInputErrors)
{
    TFixture f;
    const struct {
        int32_t w, h;
        bool taken;
    } cases[] = {
        {16384, 16384, false}, // 16512 x 16512 = 272646144
        {16256, 16256, false}, // 16384 x 16384 = 268435456, not below
        {16254, 16256, true},  // 16382 x 16384 = 268402688
        {16384, 16128, true},  // 16512 x 16256 = 268419072
        {16384, 16130, false}, // 16512 x 16258 = 268452096
        {2, 16384, true},
    };
    for (const auto& c : cases) {
        TVideoJob job = f.Job("show.mp4");
        job.Width = c.w;
        job.Height = c.h;
        EXPECT_EQ(EncoderTakesSize(c.w, c.h), c.taken) << c.w << "x" << c.h;
        if (c.taken) {
            EXPECT_NO_THROW(TVideoExport{job}) << c.w << "x" << c.h;
            continue;
        }
        try {
            TVideoExport video(job);
            ADD_FAILURE() << c.w << "x" << c.h << " passed the checks";
        } catch (const EVideoInputError& e) {
            EXPECT_NE(std::string(e.what()).find("is larger than the video encoders take"), std::string::npos) << e.what();
        }
    }
}

TEST(VideoExport, DefaultSizeIsTheLargestPhotoUpToFullHdEven)
{
    const struct {
        std::vector<std::pair<int32_t, int32_t>> photos;
        int32_t w, h;
    } cases[] = {
        {{{640, 480}, {801, 601}}, 800, 600},
        {{{4000, 3000}}, 1440, 1080},
        {{{3000, 4000}, {100, 100}}, 810, 1080},
        {{{5000, 1000}}, 1920, 384},
        {{}, 1920, 1080},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        DefaultVideoSize(c.photos, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// `frame --at` at the instants of these frames of a lossless video of the fixture's
// album, made at fps with the fixture's size and seed, against the frames.
void ExpectFrameAtIsTheVideo(const TFixture& f, int32_t fps, const std::vector<size_t>& frames,
                             const TDecodedVideo& v)
{
    for (const size_t k : frames) {
        const std::string at = std::to_string(k * 1000 / size_t(fps)), out = f.dir / "at.png";
        const std::string command = std::string(QUILLANE_ALBUM_TOOL) + " frame " + f.album + " --at " + at +
                                    " --size 96x64 --seed 4242 " + out + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const TBitmap drawn = Rgb(FromQImage(QImage(QString::fromStdString(out))));
        ASSERT_EQ(Rgb(v.Frames[k]).Pixels, drawn.Pixels) << fps << " fps: frame " << k << " at " << at << " ms";
    }
}

// Photos that stand still: `frame --at` draws any instant from nothing, the video frame by
// frame, and they agree, mid-transition too.
TEST(VideoExport, StillPhotosFrameAtIsTheVideoToo)
{
    TFixture f;
    TVideoExport video(f.Job("show.mkv"));
    ASSERT_TRUE(Export(video));
    const TDecodedVideo v = DecodeVideoFile(f.dir / "show.mkv", true);
    ASSERT_EQ(v.Frames.size(), 66u);
    ExpectFrameAtIsTheVideo(f, 25, {0, 5, 17, 30, 47, 65}, v);
}

// Photos that move: the lossless video's frames are `frame --at` at the same instants,
// at 25 frames a second (one per transition frame) and at 50, where the motion has a
// position of its own in every frame while the transitions keep their 40 ms steps.
TEST(VideoExport, MovingPhotosFramesAreFrameAtTheSameInstants)
{
    TFixture f;
    f.parts.Show.emplace();
    f.parts.Show->Photos.resize(3);
    f.parts.Show->Photos[0].Motion.Kind = TMotionKind::Auto;
    f.parts.Show->Photos[1].Motion = {TMotionKind::Custom, {0, 0, 60, 90}, {10, 20, 30, 40}, TEasing::EaseInOut};
    f.parts.Show->Photos[2].Motion.Kind = TMotionKind::Auto;
    WriteBytes(f.album, BuildAlbum(f.parts));
    // Instants in every part of the show: photo 0's hold, the first transition (id 13)
    // as it begins, in its middle and at its end, photo 1's hold, the second (id 5,
    // from progress 0), photo 2's hold; at 50 fps between transition frames too.
    const std::map<int32_t, std::vector<size_t>> checked = {
        {25, {0, 3, 5, 6, 17, 29, 31, 33, 45, 60, 65}},
        {50, {1, 9, 11, 13, 35, 59, 61, 67, 91, 121, 131}},
    };
    for (const auto& [fps, frames] : checked) {
        TVideoJob job = f.Job("show.mkv");
        job.Fps = fps;
        TVideoExport video(job);
        ASSERT_TRUE(Export(video));
        const TDecodedVideo v = DecodeVideoFile(f.dir / "show.mkv", true);
        // 2640 ms as without motion: the motion changes no time.
        ASSERT_EQ(v.Frames.size(), size_t(2640 * fps / 1000));
        for (size_t k = 1; k < v.Frames.size(); ++k)
            EXPECT_NE(v.Frames[k].Pixels, v.Frames[k - 1].Pixels) << fps << " fps: frame " << k << " stands still";
        ExpectFrameAtIsTheVideo(f, fps, frames, v);
    }
    // The video of a show that moves still ends with the seed's show: an instant past it
    // is refused.
    const std::string command = std::string(QUILLANE_ALBUM_TOOL) + " frame " + f.album + " --at 2640 --size 96x64 " +
                                "--seed 4242 " + f.dir / "late.png" + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
