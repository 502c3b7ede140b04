// The page's music: a MIDI piece becomes AAC in MP4 holding one pass (by the file's
// tempo) plus its ring-out, with loop points that repeat it as the player repeats it;
// music every browser plays stays as stored; anything else is transcoded to AAC.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "../music/MusicFixtures.h"
#include "../video/DecodedVideo.h"
#include "MusicSource.h"
#include "PageMusic.h"
#include "RegularFile.h"
#include "VideoEncoder.h"
#include "VideoError.h"

namespace {

constexpr int32_t Rate = 44100;

TDecodedVideo Decode(const std::vector<uint8_t>& bytes)
{
    QTemporaryDir dir;
    return DecodeVideoFile(WriteBytes(dir, "music", bytes), false);
}

double Rms(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// What a page plays for `frames` frames: the file from its start, then from LoopStart
// whenever LoopEnd is reached.
std::vector<float> AsThePagePlays(const TPageMusic& music, const std::vector<float>& decoded, int64_t frames)
{
    std::vector<float> out;
    out.reserve(size_t(frames) * 2);
    for (int64_t at = 0; int64_t(out.size()) < frames * 2; ++at) {
        if (at == music.LoopEnd)
            at = music.LoopStart;
        out.push_back(decoded[size_t(at) * 2]);
        out.push_back(decoded[size_t(at) * 2 + 1]);
    }
    return out;
}

// 2880 ticks at 480 a quarter and 500 ms a quarter: 3.0 s. Silent for its first
// second, a note at 1.0 s, and a loud chord from 2.0 s held by the pedal to the end, so
// that it rings on into the silent start of the next pass.
std::vector<uint8_t> ChordRingingIntoTheNextPass()
{
    TMidiWriter w(480);
    w.Tempo(0, 500000);
    w.Note(960, 200, 0, 67, 100);
    w.Controller(1920, 0, 64, 127);
    for (const uint8_t key : {48, 55, 60, 64})
        w.Note(1920, 960, 0, key, 120);
    return w.Build(2880);
}

} // namespace

TEST(PageMusic, AMidiPieceIsOnePassOfAacThatRepeatsAsThePlayerRepeatsIt)
{
    constexpr int64_t pass = 3 * Rate;
    const std::vector<uint8_t> piece = ChordRingingIntoTheNextPass();
    const TPageMusic music = PageMusic(piece, "music.mid");
    EXPECT_EQ(music.Type, "audio/mp4");
    EXPECT_TRUE(music.Loops);
    EXPECT_EQ(music.SampleRate, Rate);
    EXPECT_EQ(music.LoopEnd - music.LoopStart, pass);
    EXPECT_GT(music.LoopStart, 0) << "the pedal rings on after the piece's end";

    const TDecodedVideo decoded = Decode(music.Bytes);
    EXPECT_EQ(decoded.AudioCodec, "aac");
    ASSERT_EQ(decoded.AudioRate, Rate);
    // Beyond the loop's end, more than a browser cuts from the file's end (the MP4
    // edit list's duration, rounded down to the millisecond), and at most the encoder's
    // last frame of 1024 and the margin of 2048 more.
    ASSERT_GE(int64_t(decoded.Audio.size() / 2), music.LoopEnd + Rate / 1000);
    EXPECT_LT(int64_t(decoded.Audio.size() / 2), music.LoopEnd + 2048 + 1024);

    // Three passes as the page plays them against the player's own loop: as loud in
    // each tenth of a second, seams included, but for the encoding's error. (Waveforms
    // are not compared: the synthesizer starts each pass's notes on its own 64-frame
    // blocks, so even the player's passes differ from each other by that much.)
    const std::vector<float> page = AsThePagePlays(music, decoded.Audio, 3 * pass);
    std::vector<float> player(page.size());
    const std::unique_ptr<TMusicSource> loop = OpenMusic(piece, "music.mid", Rate);
    loop->Read(player.data(), int32_t(player.size() / 2));
    constexpr size_t window = 2 * Rate / 10;
    for (size_t at = 0; at + window <= page.size(); at += window) {
        const double sound = Rms(player, at, at + window);
        EXPECT_NEAR(Rms(page, at, at + window), sound, 0.1 * sound + 1e-3)
            << "at " << double(at / 2) / Rate << " s";
    }
    // The first start is the piece's own, silent; the next passes start with the chord
    // ringing on.
    EXPECT_LT(Rms(page, 0, size_t(Rate) / 5 * 2), 1e-4);
    for (int64_t start : {pass, 2 * pass})
        EXPECT_GT(Rms(page, size_t(start) * 2, size_t(start + Rate / 5) * 2), 0.002) << start;
}

// A MIDI piece under a name that does not loop plays once, its last notes ringing out.
TEST(PageMusic, AMidiPieceThatDoesNotLoopPlaysOnceWithItsRingOut)
{
    const TPageMusic music = PageMusic(MakePedalHeldToTheEnd(), "music.midi");
    EXPECT_FALSE(music.Loops);
    EXPECT_EQ(music.Type, "audio/mp4");
    const TDecodedVideo decoded = Decode(music.Bytes);
    EXPECT_GT(decoded.AudioSeconds, 3.0);
    EXPECT_LT(decoded.AudioSeconds, 3.0 + 10.0);
    EXPECT_GT(Loudness(decoded, 3.0, 3.1), 0.001) << "the pedal's notes after the end";
}

TEST(PageMusic, KindsEveryBrowserPlaysStayAsStoredOthersBecomeAac)
{
    // One second of a sine in Matroska with FLAC: a file the player's decoder reads
    // and a browser may not.
    QTemporaryDir dir;
    const std::string flacPath = QDir(dir.path()).filePath("music.mka").toStdString();
    {
        TEncoderSettings settings;
        settings.Path = flacPath;
        settings.Kind = TVideoKind::Lossless;
        settings.Video = false;
        settings.Audio = true;
        settings.SampleRate = 48000;
        TVideoEncoder encoder(settings);
        std::vector<float> tone(2 * 48000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i / 2) / 48000));
        encoder.WriteAudio(tone.data(), 48000);
        encoder.Finish();
    }
    std::vector<uint8_t> mp3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> adpcm = MakeWav(500);
    adpcm[20] = 2; // the format tag of Microsoft ADPCM, which browsers do not all decode
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* type;
        bool asStored;
        double seconds; // of the transcoded file
    } cases[] = {
        {"PCM WAV", MakeWav(700), "audio/wav", true, 0},
        {"MP3", mp3, "audio/mpeg", true, 0},
        {"FLAC", ReadWholeFile(flacPath, "music", 1 << 30), "audio/mp4", false, 1.0},
    };
    for (const auto& c : cases) {
        const TPageMusic music = PageMusic(c.bytes, "music.wav");
        EXPECT_EQ(music.Type, c.type) << c.what;
        EXPECT_FALSE(music.Loops) << c.what;
        if (c.asStored) {
            EXPECT_EQ(music.Bytes, c.bytes) << c.what;
            continue;
        }
        const TDecodedVideo decoded = Decode(music.Bytes);
        EXPECT_EQ(decoded.AudioCodec, "aac") << c.what;
        // All of it, and at most the encoder's last frame of 1024 more.
        EXPECT_GE(decoded.AudioSeconds, c.seconds) << c.what;
        EXPECT_LE(decoded.AudioSeconds, c.seconds + 1024.0 / Rate) << c.what;
        EXPECT_NEAR(Loudness(decoded, 0.1, 0.9), 0.3 / std::sqrt(2.0), 0.02) << c.what;
    }
    // A WAV of a kind browsers do not all decode is not kept.
    EXPECT_EQ(PageMusic(adpcm, "music.wav").Type, "audio/mp4");
    EXPECT_THROW(PageMusic({'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}, "music.mp3"), EVideoInputError);
}
