#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "Xxh64.h"

namespace {

// zstd ends a frame made with its checksum flag with the low 32 bits of the XXH64 of
// the contents: an outside reference for any length.
uint32_t ZstdFrameChecksum(const std::string& data)
{
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    std::string frame(ZSTD_compressBound(data.size()), '\0');
    frame.resize(ZSTD_compress2(cctx, frame.data(), frame.size(), data.data(), data.size()));
    ZSTD_freeCCtx(cctx);
    const auto* end = reinterpret_cast<const uint8_t*>(frame.data() + frame.size() - 4);
    return uint32_t(end[0]) | uint32_t(end[1]) << 8 | uint32_t(end[2]) << 16 | uint32_t(end[3]) << 24;
}

TEST(Xxh64, MatchesThePublishedValues)
{
    EXPECT_EQ(portable::Xxh64("", 0), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(portable::Xxh64("abc", 3), 0x44BC2CF5AD770999ull);
}

// Every length around the 32-byte stripes and the 8- and 4-byte tails, fed whole and
// in uneven pieces.
TEST(Xxh64, MatchesZstdsChecksumWhateverThePieces)
{
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data += char((i * 2654435761u) >> 13);
    for (size_t size : {1, 3, 4, 5, 7, 8, 9, 12, 15, 31, 32, 33, 40, 63, 64, 65, 100, 127, 1000, 4999}) {
        const std::string part = data.substr(0, size);
        EXPECT_EQ(uint32_t(portable::Xxh64(part.data(), size)), ZstdFrameChecksum(part)) << size;
        for (size_t piece : {1, 7, 31, 33}) {
            portable::TXxh64 hash;
            for (size_t at = 0; at < size; at += piece)
                hash.Add(part.data() + at, std::min(piece, size - at));
            EXPECT_EQ(hash.Value(), portable::Xxh64(part.data(), size)) << size << " in pieces of " << piece;
        }
    }
}

} // namespace
