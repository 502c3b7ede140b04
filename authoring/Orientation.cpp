/*
 * Turns JPEGs and bitmaps upright as their EXIF orientation asks. UprightJpeg first tries a
 * lossless libjpeg-turbo transform in perfect mode, then rewrites the copied orientation tag in
 * place to read 1. When the transform is refused it falls back to Reencode. Reencode decodes to
 * BGRX, turns the pixels with TurnUpright, and encodes again at quality 95. FindOrientation finds
 * the tag's absolute byte position, so the rewrite touches only those two bytes.
 */
#include "Orientation.h"

#include <string>
#include <turbojpeg.h>

#include "ExifReader.h"
#include "AuthoringError.h"

namespace {

// Where the orientation value sits in the file, and how it is stored.
struct TOrientationTag {
    size_t at = 0;      // absolute position of the 16-bit value; 0 = none
    bool bigEndian = false;
    int value = 0;
};

TOrientationTag FindOrientation(const uint8_t* d, size_t n)
{
    TOrientationTag tag;
    const TExifBlock exif = FindExif(d, n);
    const size_t e = exif.FindEntry(exif.Ifd0, 0x0112);
    if (e != 0 && exif.Get(e + 2, 2) == 3) { // SHORT
        // The value field sits 8 bytes into the 12-byte entry. Adding the block's own position
        // within the file turns it into an offset into d.
        tag.at = size_t(exif.Tiff + e + 8 - d);
        tag.bigEndian = exif.BigEndian;
        tag.value = int(exif.Get(e + 8, 2));
    }
    return tag;
}

struct THandle {
    tjhandle h;
    explicit THandle(tjhandle handle) : h(handle) {}
    ~THandle()
    {
        if (h)
            tjDestroy(h);
    }
};

std::vector<uint8_t> Reencode(const uint8_t* data, size_t size, int orientation, const char* what)
{
    THandle dec(tjInitDecompress());
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (!dec.h || tjDecompressHeader3(dec.h, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) != 0)
        throw EAuthoringError(std::string(what) + " cannot be read: " + tjGetErrorStr2(dec.h));
    TBitmap in;
    in.Width = w, in.Height = h;
    in.Pixels.resize(size_t(w) * size_t(h));
    // Only a TJERR_FATAL error refuses the photo; after a non-fatal warning the decoded bitmap is
    // kept and turned.
    if (tjDecompress2(dec.h, data, static_cast<unsigned long>(size), reinterpret_cast<uint8_t*>(in.Pixels.data()), w, 0,
                      h, TJPF_BGRX, 0) != 0 &&
        tjGetErrorCode(dec.h) == TJERR_FATAL)
        throw EAuthoringError(std::string(what) + " cannot be decoded: " + tjGetErrorStr2(dec.h));
    const TBitmap out = TurnUpright(in, orientation);
    THandle enc(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // A grey source stays grey; every other source is encoded 4:4:4 whatever its own subsampling,
    // so the re-encode loses no colour resolution.
    const int samp = subsamp == TJSAMP_GRAY ? TJSAMP_GRAY : TJSAMP_444;
    if (!enc.h || tjCompress2(enc.h, reinterpret_cast<const uint8_t*>(out.Pixels.data()), out.Width, 0, out.Height, TJPF_BGRX, &jpeg, &jpegSize, samp, 95, 0) != 0) {
        tjFree(jpeg);
        throw EAuthoringError(std::string(what) + " cannot be turned upright: " + tjGetErrorStr2(enc.h));
    }
    std::vector<uint8_t> result(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    return result;
}

} // namespace

TBitmap TurnUpright(const TBitmap& in, int orientation)
{
    const int32_t w = in.Width, h = in.Height;
    // Orientations 5 to 8 turn a quarter, so width and height swap: a 4000x3000 bitmap with
    // orientation 6 comes out 3000x4000.
    const bool swap = orientation >= 5 && orientation <= 8;
    TBitmap out;
    out.Width = swap ? h : w, out.Height = swap ? w : h;
    out.Pixels = NewPixels(in.Pixels.size());
    for (int32_t y = 0; y < out.Height; ++y) {
        uint32_t* o = out.Scanline(y);
        for (int32_t x = 0; x < out.Width; ++x) {
            // Each output pixel is pulled from its source position. For orientation 6, output (x,
            // y) reads source (y, h-1-x), so the top-left output pixel comes from the source's
            // bottom-left corner.
            int32_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = h - 1 - x; break;
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;
            case 8: sx = w - 1 - y, sy = x; break;
            // Orientation 1, 0 or any value outside 2..8 copies each pixel from the same position.
            default: break;
            }
            o[x] = in.Pixel(sx, sy);
        }
    }
    return out;
}

int ExifOrientation(const uint8_t* data, size_t size) { return FindOrientation(data, size).value; }

std::vector<uint8_t> UprightJpeg(const uint8_t* data, size_t size, const char* what, bool* lossless)
{
    const int orientation = ExifOrientation(data, size);
    // 0 (no tag), 1, and values above 8 need no turn. The empty result tells the caller to keep
    // the file as it is.
    if (orientation < 2 || orientation > 8)
        return {};
    // Indexed by orientation value; entries 0 and 1 are never used, as those values return above.
    static const TJXOP ops[9] = {TJXOP_NONE,      TJXOP_NONE,       TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                                 TJXOP_TRANSPOSE, TJXOP_ROT90,      TJXOP_TRANSVERSE, TJXOP_ROT270};
    THandle tx(tjInitTransform());
    tjtransform xform{};
    xform.op = ops[orientation];
    xform.options = TJXOPT_PERFECT; // refuse rather than drop the edge blocks
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tx.h && tjTransform(tx.h, data, static_cast<unsigned long>(size), 1, &out, &outSize, &xform, 0) == 0) {
        std::vector<uint8_t> result(out, out + outSize);
        tjFree(out);
        // The markers were copied: the tag must now say upright, or viewers turn it twice.
        const TOrientationTag tag = FindOrientation(result.data(), result.size());
        if (tag.at) {
            // Writes 1 as a 16-bit value in the block's byte order: bytes 00 01 when big-endian,
            // 01 00 when little-endian.
            result[tag.at] = tag.bigEndian ? 0 : 1;
            result[tag.at + 1] = tag.bigEndian ? 1 : 0;
        }
        if (lossless)
            *lossless = true;
        return result;
    }
    // Any buffer left by the refused transform is freed before falling back to decoding and
    // encoding again.
    tjFree(out);
    if (lossless)
        *lossless = false;
    return Reencode(data, size, orientation, what);
}
