#pragma once
#include <cstdint>

#include "Random.h"

// Where the random transition builders draw from, borrowed for one call and never
// copied: a generator, which moves on with every draw, or a plain function (tests
// script the draws with one).
class TRandomFn {
public:
    TRandomFn(TRandom& rng) : m_rng(&rng) {}
    TRandomFn(int32_t (*draw)(int32_t)) : m_draw(draw) {}

    // A value in 0 .. n-1.
    int32_t operator()(int32_t n) const { return m_rng ? m_rng->Next(n) : m_draw(n); }

private:
    TRandom* m_rng = nullptr;
    int32_t (*m_draw)(int32_t) = nullptr;
};
