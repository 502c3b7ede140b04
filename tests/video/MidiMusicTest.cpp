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
