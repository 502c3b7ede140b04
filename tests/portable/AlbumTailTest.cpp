#include <gtest/gtest.h>

#include <cstdint>

#include "AlbumTail.h"

namespace {

using portable::EAlbumTail;

// The last eight bytes of a file: the header's offset, then the album magic (or not).
struct TLast8 {
    uint8_t bytes[8];
    TLast8(uint32_t headerOffset, uint32_t magic)
    {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = uint8_t(headerOffset >> (8 * i));
            bytes[4 + i] = uint8_t(magic >> (8 * i));
        }
    }
};

TEST(AlbumTail, TellsTheBarePlayerAWholeAlbumAndOneCutShort)
{
    // A bundle ending at 1000; the smallest album after it is one header (284 bytes),
    // the title's and the description's lengths and the trailer: 300 bytes.
    const uint64_t bundleEnd = 1000;
    const uint32_t magic = 0xFFEEFFEE;
    struct TCase {
        const char* what;
        uint64_t fileSize;
        TLast8 last8;
        EAlbumTail tail;
    };
    const TCase cases[] = {
        {"nothing after the bundle", 1000, {0, 0}, EAlbumTail::kNone},
        {"cut in the bundle", 900, {0, 0}, EAlbumTail::kIncomplete},
        {"a header right after the bundle", 1300, {1000, magic}, EAlbumTail::kAlbum},
        {"photos, then the header", 90000, {80000, magic}, EAlbumTail::kAlbum},
        {"cut in the photos (no trailer at the end)", 50000, {0x12345678, 0x9abcdef0}, EAlbumTail::kIncomplete},
        {"a trailer naming a header in the bundle", 90000, {999, magic}, EAlbumTail::kIncomplete},
        {"a trailer naming a header too near the end", 90000, {89701, magic}, EAlbumTail::kIncomplete},
        {"a trailer naming a header past the end", 90000, {95000, magic}, EAlbumTail::kIncomplete},
        {"too little after the bundle for any album", 1299, {1000, magic}, EAlbumTail::kIncomplete},
        {"a few bytes after the bundle", 1004, {0, 0}, EAlbumTail::kIncomplete},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(portable::ClassifyAlbumTail(c.fileSize, bundleEnd, c.last8.bytes), c.tail) << c.what;
}

} // namespace
