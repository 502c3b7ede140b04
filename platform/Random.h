#pragma once
#include <cstdint>

// The one program-wide pseudo-random generator: a linear congruential sequence on a
// 32-bit seed. Random play orders and the random transitions draw from it in a fixed
// order, so a test or `quillane-album frame --seed` can replay them exactly.

// A value in 0 .. n-1 (0 for n <= 0, which still advances the seed).
int32_t Random(int32_t n);

uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// Seeds from the UTC time of day in milliseconds; done once, when the album opens.
void Randomize();
