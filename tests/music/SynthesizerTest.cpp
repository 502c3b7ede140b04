// The synthesizer the player and the video export share, on the real fluidsynth and
// sound font: where a piece ends, the two sample formats, and a rewind that leaves no
// trace of the pass before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MusicFixtures.h"
#include "Synthesizer.h"

namespace {

constexpr int32_t kRate = 22050;

// Frames rendered from a started synthesizer until its piece ends, `chunk` at a time.
int64_t FramesToTheEnd(TSynthesizer& synth, int32_t chunk, int32_t* lastCall)
{
    std::vector<float> buffer(2 * size_t(chunk));
    int64_t total = 0;
    while (synth.Playing()) {
        *lastCall = synth.RenderPiece(buffer.data(), chunk);
        total += *lastCall;
    }
    return total;
}

std::vector<float> Render(TSynthesizer& synth, int32_t frames)
{
    std::vector<float> out(2 * size_t(frames));
    int32_t done = 0;
    while (done < frames && synth.Playing())
        done += synth.RenderPiece(out.data() + 2 * done, frames - done);
    if (done < frames)
        synth.RenderRest(out.data() + 2 * done, frames - done);
    return out;
}

double Peak(const std::vector<float>& s, size_t from, size_t to)
{
    double peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, double(std::fabs(s[i])));
    return peak;
}

} // namespace

TEST(Synthesizer, PieceEndsAtItsLastTracksEndWhateverTheChunks)
{
    // 120 beats a minute for one quarter, then 60 for one: 0.5 s + 1.0 s.
    TMidiWriter w(480);
    w.Tempo(0, 500000);
    w.Tempo(480, 1000000);
    w.Note(0, 900, 0, 60, 100);
    const std::vector<uint8_t> piece = w.Build(960);
    const int64_t frames = kRate * 3 / 2; // 33075
    for (int32_t chunk : {1, 1000, 4096, 33075, 40000}) {
        TSynthesizer synth(piece, kRate);
        EXPECT_EQ(synth.LengthMs(), 1500u);
        ASSERT_TRUE(synth.Start());
        int32_t last = 0;
        EXPECT_EQ(FramesToTheEnd(synth, chunk, &last), frames) << chunk;
        EXPECT_EQ(last, frames % chunk == 0 ? chunk : frames % chunk) << chunk;
        EXPECT_TRUE(synth.AtEnd());
        EXPECT_EQ(synth.PositionMs(), 1500u);
    }
}

// A rewind is a fresh start: a pedal held to the end of the pass before does not keep
// its notes sounding through the silence of the next pass.
TEST(Synthesizer, RewindLeavesNoPedalHeldFromThePassBefore)
{
    const std::vector<uint8_t> piece = MakePedalHeldToTheEnd();
    TSynthesizer synth(piece, kRate);
    ASSERT_TRUE(synth.Start());
    const std::vector<float> first = Render(synth, kRate * 3);
    ASSERT_TRUE(synth.AtEnd());
    ASSERT_TRUE(synth.Rewind());
    EXPECT_FALSE(synth.Playing());
    EXPECT_EQ(synth.PositionMs(), 0u);
    ASSERT_TRUE(synth.Start());
    const std::vector<float> second = Render(synth, kRate * 3);
    // Released notes die away within a second (measured: below 1e-5); the held ones
    // would still ring at some 1.5e-2.
    const size_t from = 2 * size_t(kRate), to = 2 * size_t(kRate) * 2;
    EXPECT_LT(Peak(first, from, to), 1e-4);
    EXPECT_LT(Peak(second, from, to), 1e-4);
    // The piece itself sounds again: its notes at 2.0 s and 2.4 s.
    EXPECT_GT(Peak(second, 2 * size_t(kRate) * 2, 2 * size_t(kRate) * 3), 0.01);
}

// The player renders 16-bit samples and the video export float ones: the same sound,
// apart from the 16-bit rounding and dither.
TEST(Synthesizer, SixteenBitAndFloatRendersAreTheSameSound)
{
    const std::vector<uint8_t> piece = MakeDemoPiece();
    TSynthesizer asFloat(piece, kRate), asShort(piece, kRate);
    ASSERT_TRUE(asFloat.Start() && asShort.Start());
    const int32_t frames = kRate * 2;
    std::vector<float> f(2 * size_t(frames));
    std::vector<int16_t> s(2 * size_t(frames));
    ASSERT_EQ(asFloat.RenderPiece(f.data(), frames), frames);
    ASSERT_EQ(asShort.RenderPiece(s.data(), frames), frames);
    ASSERT_GT(Peak(f, 0, f.size()), 0.05); // not silence
    double worst = 0;
    for (size_t i = 0; i < f.size(); ++i)
        worst = std::max(worst, std::fabs(double(s[i]) - double(f[i]) * 32767.0));
    EXPECT_LE(worst, 2.0);
}

TEST(Synthesizer, MalformedMidiIsRefusedWithAMessage)
{
    const std::vector<uint8_t> good = MakeDemoPiece();
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'M', 'T', 'h', 'd'},
        std::vector<uint8_t>(good.begin(), good.end() - 10), // cut short
        {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'}, // no data chunk
    };
    for (const auto& bytes : cases) {
        try {
            TSynthesizer synth(bytes, kRate);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const ESynthesizerError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("the MIDI music cannot be read: ", 0), 0u) << e.what();
        }
    }
}
