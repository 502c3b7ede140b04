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
    std::vector<uint8_t> in(size_t(w) * size_t(h) * 3);
    if (tjDecompress2(dec.h, data, static_cast<unsigned long>(size), in.data(), w, 0, h, TJPF_RGB, 0) != 0 &&
        tjGetErrorCode(dec.h) == TJERR_FATAL)
        throw EAuthoringError(std::string(what) + " cannot be decoded: " + tjGetErrorStr2(dec.h));
    const bool swap = orientation >= 5;
    const int ow = swap ? h : w, oh = swap ? w : h;
    std::vector<uint8_t> out(in.size());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = h - 1 - x; break;
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;
            case 8: sx = w - 1 - y, sy = x; break;
            default: break;
            }
            const uint8_t* s = &in[(size_t(sy) * size_t(w) + size_t(sx)) * 3];
            uint8_t* o = &out[(size_t(y) * size_t(ow) + size_t(x)) * 3];
            o[0] = s[0], o[1] = s[1], o[2] = s[2];
        }
    THandle enc(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int samp = subsamp == TJSAMP_GRAY ? TJSAMP_GRAY : TJSAMP_444;
    if (!enc.h || tjCompress2(enc.h, out.data(), ow, 0, oh, TJPF_RGB, &jpeg, &jpegSize, samp, 95, 0) != 0) {
        tjFree(jpeg);
        throw EAuthoringError(std::string(what) + " cannot be turned upright: " + tjGetErrorStr2(enc.h));
    }
    std::vector<uint8_t> result(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    return result;
}

} // namespace

int ExifOrientation(const uint8_t* data, size_t size) { return FindOrientation(data, size).value; }

std::vector<uint8_t> UprightJpeg(const uint8_t* data, size_t size, const char* what, bool* lossless)
{
    const int orientation = ExifOrientation(data, size);
    if (orientation < 2 || orientation > 8)
        return {};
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
            result[tag.at] = tag.bigEndian ? 0 : 1;
            result[tag.at + 1] = tag.bigEndian ? 1 : 0;
        }
        if (lossless)
            *lossless = true;
        return result;
    }
    tjFree(out);
    if (lossless)
        *lossless = false;
    return Reencode(data, size, orientation, what);
}
