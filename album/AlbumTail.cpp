/*
 * Decides from sizes and the trailer alone whether a whole album follows the program part, reading
 * nothing itself.
 */
#include "AlbumTail.h"

#include "AlbumFormat.h"

TAlbumTail ClassifyAlbumTail(uint64_t fileSize, uint64_t programEnd, const uint8_t last8[8])
{
    if (fileSize == programEnd)
        return TAlbumTail::kNone;
    if (fileSize < programEnd)
        return TAlbumTail::kIncomplete;
    // The header, the title's and the description's lengths, then the trailer.
    const uint64_t smallest = sizeof(TAlbumHeader) + 4 + 4 + 8;
    // smallest is 284 + 4 + 4 + 8 = 300. With the program ending at 1000, a 1250-byte file leaves
    // 250 < 300 and is incomplete.
    if (fileSize - programEnd < smallest)
        return TAlbumTail::kIncomplete;
    auto u32 = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    const uint64_t headerOffset = u32(last8);
    if (u32(last8 + 4) != AlbumMagic || headerOffset < programEnd || headerOffset > fileSize - smallest)
        return TAlbumTail::kIncomplete;
    return TAlbumTail::kAlbum;
}
