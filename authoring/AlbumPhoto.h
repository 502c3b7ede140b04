#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "PhotoSize.h"
#include "PhotoSource.h"

// What an album stores for one photo file. A JPEG in sRGB (no profile, or an sRGB
// one) that fits `size` goes in byte for byte, or turned upright losslessly where its
// EXIF orientation asks (see UprightJpeg). Every other photo (another kind, a JPEG in
// another colour space, one larger than `size`) is decoded, converted to sRGB
// (ToSrgb), turned upright, scaled down to fit `size`, and encoded once as a JPEG
// (EncodeAlbumJpeg). Checks the size against `maxPixels` first. Returns the bytes to
// store, or empty when the file itself is stored. Throws EAuthoringError naming
// `what` ("photo NAME") for a file of no known kind, damaged, or too large.
std::vector<uint8_t> AlbumPhotoBytes(const uint8_t* data, size_t size, const std::string& what,
                                     const TPhotoSize& photoSize, int64_t maxPixels);

// The settings every converted photo is encoded with, chosen with bench/photo_bench:
// quality 92 with full colour resolution (4:4:4). On a detailed photo it keeps an SSIM
// of 0.985 against the decoded original (0.98 and above is where viewers stop seeing a
// difference) at 4.6 bits a pixel; at that same size 4:2:0 reaches only quality 95 and
// an SSIM of 0.976, and on a screenshot's coloured text 4:2:0 falls to 0.73 where 4:4:4
// keeps 0.93. Quality 95 costs 30 % more bytes for 0.005 more.
constexpr int AlbumJpegQuality = 92;
std::vector<uint8_t> EncodeAlbumJpeg(const TBitmap& bitmap, const std::string& what);

// About how many bytes AlbumPhotoBytes stores for a photo file of `fileBytes` with these
// facts: exact for an sRGB JPEG within `photoSize`; for a converted one its pixels
// at the bits a pixel quality 92 takes on a detailed photo (photos with plainer parts
// take fewer, so the estimate errs large). A file of no known kind or size counts as it
// is.
constexpr double AlbumJpegBitsPerPixel = 4.6;
uint64_t EstimatedPhotoBytes(const TPhotoFacts& facts, uint64_t fileBytes, const TPhotoSize& photoSize);
