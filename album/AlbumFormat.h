#pragma once
#include <cstdint>

// The album appended to the player executable. All integers little-endian; every
// offset is absolute from the first byte of the whole file.
enum TPlayOrder : uint8_t { poRandom = 0, poForward = 1, poBackward = 2 };

constexpr uint32_t AlbumMagic = 0xFFEEFFEEu;

#pragma pack(push, 1)
struct TAlbumHeader {
    uint8_t Reserved;
    uint8_t PhotoOrder;
    uint16_t Interval;
    uint32_t MusicOffset;
    uint32_t MusicSize;
    char MusicExt[10];
    uint8_t EffectCount;
    uint8_t Effects[256];
    uint8_t EffectOrder;
    uint16_t PhotoCount;
    uint8_t Padding[2];
};

struct TPhotoEntry {
    uint32_t Offset;
    uint32_t Size;
};
#pragma pack(pop)

static_assert(sizeof(TAlbumHeader) == 284);
static_assert(sizeof(TPhotoEntry) == 8);
