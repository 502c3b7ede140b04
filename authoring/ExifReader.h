#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The TIFF block of a JPEG's EXIF segment and lookups in its directories (IFDs). All
// positions are checked against the block's size; nothing here reads past it.
struct TExifBlock {
    const uint8_t* Tiff = nullptr; // null when the photo has no usable EXIF block
    size_t Size = 0;
    bool BigEndian = false;
    uint32_t Ifd0 = 0; // offset of the first directory within the block

    // A 1-, 2- or 4-byte value at `at` within the block, in the block's byte order.
    uint32_t Get(size_t at, int bytes) const;
    // Offset within the block of the 12-byte entry for `tag` in the directory at
    // `ifd`, or 0 when it is not there.
    size_t FindEntry(uint32_t ifd, uint16_t tag) const;
};

// The first EXIF segment before the image data ("Exif\0\0" then a TIFF header).
TExifBlock FindExif(const uint8_t* data, size_t size);

// A TIFF block as other kinds of file carry their EXIF data (PNG's eXIf chunk, WebP's
// EXIF chunk), with or without the "Exif\0\0" that JPEG puts before it.
TExifBlock ExifFromTiff(const uint8_t* data, size_t size);

// The EXIF orientation (1 = upright .. 8) in the block's first directory, 0 when none.
int OrientationOf(const TExifBlock& exif);

// The ICC profile a JPEG carries in its APP2 "ICC_PROFILE" segments, put together in
// their order; empty when it has none or its pieces do not make a whole.
std::vector<uint8_t> JpegIccProfile(const uint8_t* data, size_t size);
