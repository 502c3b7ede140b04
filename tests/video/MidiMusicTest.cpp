// The video's MIDI music loops as the player loops it: each pass starts with the
// channels as at the first start, so a pedal held to the piece's end does not ring
// through the next pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../music/MusicFixtures.h"
#include "MusicSource.h"

TEST(MidiMusic, EachPassOfALoopStartsAfresh)
{
    constexpr int32_t rate = 22050;
    const std::unique_ptr<TMusicSource> music = OpenMusic(MakePedalHeldToTheEnd(), "music.MID", rate);
    std::vector<float> out(2 * size_t(rate) * 9);
    for (size_t at = 0; at < out.size(); at += 2 * 1000) // in pieces, as the encoder reads
        music->Read(out.data() + at, int32_t(std::min<size_t>(1000, (out.size() - at) / 2)));
    auto peak = [&](double from, double to) {
        double p = 0;
        for (size_t i = 2 * size_t(from * rate); i < 2 * size_t(to * rate); ++i)
            p = std::max(p, double(std::fabs(out[i])));
        return p;
    };
    // Each 3 s pass is silent from 1.0 s to 2.0 s (the tails of its first note gone), and
    // sounds from 2.0 s.
    for (double pass : {0.0, 3.0, 6.0}) {
        EXPECT_LT(peak(pass + 1.0, pass + 2.0), 1e-4) << "pass at " << pass << " s";
        EXPECT_GT(peak(pass + 2.0, pass + 3.0), 0.01) << "pass at " << pass << " s";
    }
}

namespace {

// A piece of `ticks` ticks at 24 ticks a quarter and 500 us a quarter: one tick is
// 20.8 us, one frame at 48 kHz. A note starts at 0 and lasts the whole piece.
std::vector<uint8_t> TinyPiece(uint32_t ticks)
{
    TMidiWriter w(24);
    w.Tempo(0, 500);
    w.Program(0, 0, 0);
    w.Note(0, ticks, 0, 60, 110);
    return w.Build(ticks);
}

std::vector<float> Render(const std::vector<uint8_t>& midi, const char* name, int32_t rate, double seconds)
{
    const std::unique_ptr<TMusicSource> music = OpenMusic(midi, name, rate);
    std::vector<float> out(2 * size_t(rate * seconds));
    for (size_t at = 0; at < out.size(); at += 2 * 1000)
        music->Read(out.data() + at, int32_t(std::min<size_t>(1000, (out.size() - at) / 2)));
    return out;
}

} // namespace

// A piece too short to be heard as a tune (under a tenth of a second: looped, it would
// repeat ten or more times a second) is played once even under its looping name, as
// under a name that does not loop; a piece just long enough still loops.
TEST(MidiMusic, APieceTooShortToLoopIsPlayedOnce)
{
    constexpr int32_t rate = 48000;
    const struct {
        uint32_t ticks; // 4800 frames a tenth of a second
        double seconds;
        bool loops;
    } cases[] = {{1, 0.02, false}, {48, 0.1, false}, {4799, 0.25, false}, {4800, 0.25, true}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> piece = TinyPiece(c.ticks);
        const std::vector<float> looped = Render(piece, "music.mid", rate, c.seconds);
        const std::vector<float> once = Render(piece, "music.midi", rate, c.seconds);
        EXPECT_EQ(looped == once, !c.loops) << c.ticks << " ticks";
    }
}
