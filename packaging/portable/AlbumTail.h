#pragma once
// What follows the bundle in a portable player's file, told from the file's size and
// its last eight bytes (the album trailer: the header's offset, then the magic).
#include <cstdint>

namespace portable {

enum class EAlbumTail {
    kNone,       // nothing: the bare portable player
    kAlbum,      // an album whose trailer names a header after the bundle
    kIncomplete, // the file ends inside the bundle, or what follows it is no whole album
};

EAlbumTail ClassifyAlbumTail(uint64_t fileSize, uint64_t bundleEnd, const uint8_t last8[8]);

} // namespace portable
