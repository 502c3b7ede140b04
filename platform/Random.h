#pragma once
#include <cstdint>

// A pseudo-random generator as a value: a linear congruential sequence on a 32-bit
// seed. Whoever draws owns one, or borrows its owner's on the owner's thread; one is
// never shared across threads. The same seed gives the same draws, so a test, a video
// or `quillane-album frame --seed` replays a show or a frame exactly.
class TRandom {
public:
    TRandom() = default;
    explicit TRandom(uint32_t seed) : m_seed(seed) {}

    // A value in 0 .. n-1 (0 for n <= 0, which still advances the seed).
    int32_t Next(int32_t n)
    {
        m_seed = m_seed * 134775813u + 1u;
        if (n <= 0)
            return 0;
        return int32_t((uint64_t(m_seed) * uint64_t(uint32_t(n))) >> 32);
    }

    uint32_t Seed() const { return m_seed; }
    void SetSeed(uint32_t seed) { m_seed = seed; }
    // Seeds from the UTC time of day in milliseconds, as the player does when an album opens.
    void Randomize();

private:
    uint32_t m_seed = 0;
};
