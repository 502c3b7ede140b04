#pragma once
// XXH64 (seed 0), fed in pieces of any size: the check sum of a cache entry's files.
// Fast enough to read every library at each start; it finds damage, not an attacker
// (the cache's owner and modes keep other users out).
#include <cstddef>
#include <cstdint>

namespace portable {

class TXxh64 {
public:
    TXxh64();
    void Add(const void* data, size_t size);
    uint64_t Value() const;

private:
    uint64_t m_lanes[4];
    uint8_t m_stripe[32]; // bytes waiting for a whole stripe
    size_t m_buffered = 0;
    uint64_t m_total = 0;
};

// The sum of `size` bytes in one go.
uint64_t Xxh64(const void* data, size_t size);

} // namespace portable
