/*
 * Computes the XXH64 sum piece by piece. Add runs each whole 32-byte stripe through four lanes and
 * keeps any remainder in m_stripe. Value reads that state without changing it: it combines the
 * lanes, or uses a start constant for input under 32 bytes, then folds in the total length and the
 * buffered tail, and finishes with a final mix. Because Value is const, Add may still be called
 * after it.
 */
#include "Xxh64.h"

#include <cstring>

namespace portable {

namespace {

// The algorithm's fixed multipliers; changing any of them gives sums that no longer match XXH64.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// Every call here uses r between 1 and 63.
uint64_t Rotl(uint64_t v, int r)
{
    return (v << r) | (v >> (64 - r));
}

uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8); // x86-64 only: little-endian
    return v;
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t Round(uint64_t acc, uint64_t input)
{
    // One lane step: the input is multiplied, added, rotated left by 31 and multiplied again.
    return Rotl(acc + input * kPrime2, 31) * kPrime1;
}

uint64_t Merge(uint64_t acc, uint64_t lane)
{
    return (acc ^ Round(0, lane)) * kPrime1 + kPrime4;
}

// Lane i takes bytes 8i to 8i+7 of each stripe; working in locals keeps the four lanes apart from
// memory until the end.
void Stripes(uint64_t lanes[4], const uint8_t* p, size_t count)
{
    uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (size_t i = 0; i < count; ++i, p += 32) {
        a = Round(a, Load64(p));
        b = Round(b, Load64(p + 8));
        c = Round(c, Load64(p + 16));
        d = Round(d, Load64(p + 24));
    }
    lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
}

} // namespace

// These are the starting lanes for seed 0; 0 - kPrime1 wraps modulo 2^64.
TXxh64::TXxh64() : m_lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, m_stripe{} {}

void TXxh64::Add(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_total += size;
    if (m_buffered > 0) {
        // This tops up a partial stripe first. With 20 buffered, adding 5 leaves 25 and returns;
        // adding 50 takes 12 to make one stripe, then hashes one more stripe from the remaining 38
        // and buffers 6.
        const size_t n = size < 32 - m_buffered ? size : 32 - m_buffered;
        std::memcpy(m_stripe + m_buffered, p, n);
        m_buffered += n;
        p += n;
        size -= n;
        if (m_buffered < 32)
            return;
        Stripes(m_lanes, m_stripe, 1);
        m_buffered = 0;
    }
    Stripes(m_lanes, p, size / 32);
    p += size / 32 * 32;
    m_buffered = size % 32;
    std::memcpy(m_stripe, p, m_buffered);
}

uint64_t TXxh64::Value() const
{
    uint64_t h;
    // The lanes hold data only once a stripe has gone through, which m_total >= 32 guarantees.
    if (m_total >= 32) {
        h = Rotl(m_lanes[0], 1) + Rotl(m_lanes[1], 7) + Rotl(m_lanes[2], 12) + Rotl(m_lanes[3], 18);
        for (uint64_t lane : m_lanes)
            h = Merge(h, lane);
    } else {
        h = kPrime5;
    }
    h += m_total;
    const uint8_t* p = m_stripe;
    size_t left = m_buffered;
    // The tail is consumed in 8-byte words, then at most one 4-byte word, then single bytes: 13
    // bytes give one of each and one single byte.
    for (; left >= 8; left -= 8, p += 8)
        h = Rotl(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
    if (left >= 4) {
        h = Rotl(h ^ (uint64_t(Load32(p)) * kPrime1), 23) * kPrime2 + kPrime3;
        left -= 4;
        p += 4;
    }
    for (; left > 0; --left, ++p)
        h = Rotl(h ^ (*p * kPrime5), 11) * kPrime1;
    // The final avalanche spreads every input bit across the whole result.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

uint64_t Xxh64(const void* data, size_t size)
{
    TXxh64 hash;
    hash.Add(data, size);
    return hash.Value();
}

} // namespace portable
