#pragma once
// What follows the program part of an album file, told from the file's size, where the
// program part ends and the file's last eight bytes (the album trailer: the header's
// offset, then the magic). The program part is the player itself, or the portable
// player's launcher and its bundle.
#include <cstdint>

enum class TAlbumTail {
    kNone,       // nothing: the bare player
    kAlbum,      // an album whose trailer names a header after the program part
    kIncomplete, // the file ends inside the program part, or what follows it is no whole album
};

TAlbumTail ClassifyAlbumTail(uint64_t fileSize, uint64_t programEnd, const uint8_t last8[8]);
