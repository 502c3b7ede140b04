#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The kinds of photo file authoring reads, told by the file's first bytes (never its
// name). Heif covers HEIC and AVIF, which share one container and one reader.
enum class TPhotoKind { Unknown, Jpeg, Png, Tiff, WebP, Heif };
TPhotoKind PhotoKindOf(const uint8_t* data, size_t size);
const char* PhotoKindName(TPhotoKind kind);

// How a photo's numbers map to colours: an ICC profile, or (HEIF and AVIF) the
// chromaticities of its primaries and white, x and y each, as its nclx box gives them.
// Neither: sRGB.
struct TPhotoColour {
    std::vector<uint8_t> Icc;
    bool HasPrimaries = false;
    double Primaries[8] = {}; // red, green, blue, white
};

// A photo decoded from its file as it is stored there: samples not yet converted to
// sRGB, transparency not yet put on a background, not yet turned upright.
struct TSourcePhoto {
    int32_t Width = 0;
    int32_t Height = 0;
    int Channels = 3;             // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    int Bits = 8;                 // 8, or 16 (uint16_t in the machine's order)
    bool Premultiplied = false;   // the colours are already multiplied by alpha
    std::vector<uint8_t> Samples; // rows without gaps
    TPhotoColour Colour;
    int Orientation = 1; // as EXIF says it: 1 upright .. 8
};

// Decodes the photo in `data` (the primary image of a file that holds several; the
// first frame of an animation). Checks its size against `maxPixels` before the pixels
// are decoded. A file of no known kind, damaged, or too large throws EAuthoringError
// naming `what` ("photo NAME").
TSourcePhoto DecodePhoto(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels);

// The refusal of a photo of width x height pixels over `maxPixels`.
std::string TooManyPixels(const std::string& what, int64_t width, int64_t height, int64_t maxPixels);

// What a photo file's headers tell without decoding it, for estimating what an album
// will store. Width and Height are upright; all zero for a file of no known kind or
// with damaged headers. SrgbJpeg: a JPEG without a profile or with an sRGB one.
struct TPhotoFacts {
    TPhotoKind Kind = TPhotoKind::Unknown;
    int32_t Width = 0;
    int32_t Height = 0;
    bool SrgbJpeg = false;
};
TPhotoFacts ReadPhotoFacts(const uint8_t* data, size_t size);
