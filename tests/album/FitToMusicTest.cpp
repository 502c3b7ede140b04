// Fitting a show to its music: hold times worked out by hand, the transitions' time, and
// the errors for music too short or too long.
#include <gtest/gtest.h>

#include "AlbumWriter.h"
#include "FitToMusic.h"

TEST(FitToMusic, HoldsWorkedByHand)
{
    struct Case {
        const char* what;
        std::vector<int64_t> own;
        int64_t transitions, music;
        std::vector<uint32_t> holds;
    } cases[] = {
        // 10 040 - 2040 = 8000 ms shared 1:2:1.
        {"ratios kept", {1000, 2000, 1000}, 2040, 10040, {2000, 4000, 2000}},
        {"shrunk", {4000, 4000}, 1000, 3000, {1000, 1000}},
        // 10 ticks in thirds: the spare tick to the first photo.
        {"rounded to ticks", {1000, 1000, 1000}, 0, 1000, {400, 300, 300}},
        // 1099 ms: still 10 ticks, the show ends 99 ms before the music.
        {"less than a tick left over", {1000, 1000, 1000}, 0, 1099, {400, 300, 300}},
        // 9.9 % of 10 ticks is under one: that photo gets a tick, the other the rest.
        {"at least a tick", {100, 10000}, 0, 1000, {100, 900}},
        // Two hours over two photos, one of them capped at an hour: the rest to the other.
        {"at most an hour", {1000, 9000}, 0, 7'000'000, {3'400'000, 3'600'000}},
        {"exactly a tick each", {5000, 3000}, 1000, 1200, {100, 100}},
        {"one photo", {5000}, 0, 61'234, {61'200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> holds = FitHoldsToMusic(c.own, c.transitions, c.music);
        EXPECT_EQ(holds, c.holds);
    }
}

TEST(FitToMusic, MusicTooShortOrTooLong)
{
    struct Case {
        std::vector<int64_t> own;
        int64_t transitions, music;
        const char* message;
    } cases[] = {
        {{5000, 5000}, 1000, 1150, "the music (1.1 s) is shorter than the show of 2 photos at 100 ms each with its "
                                   "transitions (1.2 s)"},
        {{5000}, 0, 50, "the music (0.0 s) is shorter than the show of 1 photo at 100 ms each with its transitions (0.1 s)"},
        {{5000}, 0, 3'600'200, "the music (3600.2 s) is longer than 1 photo can be held, an hour each"},
        {{}, 0, 5000, "an album without photos cannot be fitted to its music"},
    };
    for (const Case& c : cases) {
        try {
            FitHoldsToMusic(c.own, c.transitions, c.music);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EFitToMusicError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The first transition has 25 frames of 40 ms, every later one 26; a step with effect 0
// has none.
TEST(FitToMusic, TransitionsTimeCountedByHand)
{
    struct Case {
        const char* what;
        TAlbumHeader header;
        int32_t photos;
        int64_t ms;
    } cases[] = {
        {"forward list", MakeHeader(1000, {5, 13}), 4, 1000 + 1040 + 1040},
        {"no effects", MakeHeader(1000, {}), 4, 0},
        {"0 in the list", MakeHeader(1000, {0, 7}), 4, 1000},
        {"backward from the end", MakeHeader(1000, {7, 0}, poForward, poBackward), 4, 1000},
        {"random, all drawn", MakeHeader(1000, {3, 9}, poForward, poRandom), 3, 2040},
        {"one photo", MakeHeader(1000, {5}), 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransitionsTime(c.header, c.photos), c.ms) << c.what;
}
