#pragma once
#include <cstdint>

// The largest file read as each kind of input. Far above any real one, so that only a
// mistaken argument (a disk image, a huge sparse file) meets them: it is refused before
// a byte of it is read, instead of filling the memory.

// What the format's 32-bit offsets address: an album, and so its player, is no larger.
constexpr uint64_t MaxAlbumBytes = uint64_t(1) << 32;
// A JPEG photo. The largest photos an album takes (MaxPhotoPixels) are 120 megapixels;
// even at the highest quality a photo spends well under 3 bytes a pixel.
constexpr uint64_t MaxPhotoBytes = uint64_t(512) << 20;
// A piece of music: over three hours of CD-quality WAV, 23 minutes of the most
// detailed studio recordings (32-bit, 192 kHz, stereo).
constexpr uint64_t MaxMusicBytes = uint64_t(2) << 30;
