/*
 * Tells what follows the portable player's bundle from the file's size and last eight bytes:
 * nothing, an album whose trailer magic matches and whose header offset leaves room for the
 * smallest album, or an incomplete tail.
 */
#include "AlbumTail.h"

#include "AlbumFormat.h"
#include "BundleFormat.h"

namespace portable {

EAlbumTail ClassifyAlbumTail(uint64_t fileSize, uint64_t bundleEnd, const uint8_t last8[8])
{
    if (fileSize == bundleEnd)
        return EAlbumTail::kNone;
    if (fileSize < bundleEnd)
        return EAlbumTail::kIncomplete;
    // The header, the title's and the description's lengths, then the trailer.
    const uint64_t smallest = sizeof(TAlbumHeader) + 4 + 4 + 8;
    if (fileSize - bundleEnd < smallest)
        return EAlbumTail::kIncomplete;
    const uint64_t trailer = bundle::GetU64(last8);
    const uint64_t headerOffset = trailer & 0xffffffffu;
    // The header offset must lie after the bundle and leave at least smallest bytes before the
    // file's end.
    if (uint32_t(trailer >> 32) != AlbumMagic || headerOffset < bundleEnd || headerOffset > fileSize - smallest)
        return EAlbumTail::kIncomplete;
    return EAlbumTail::kAlbum;
}

} // namespace portable
