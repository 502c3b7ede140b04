/*
 * Encode sets up a libjpeg compressor that writes into memory, converts each 0xAARRGGBB row into
 * the chosen colour model, and returns a copy of the bytes. Any libjpeg error jumps back to a
 * setjmp point that frees everything and throws. ExifOrientation builds a payload for Encode's
 * app1 argument, and Solid makes plain input bitmaps.
 */
#pragma once
// Encodes small JPEG files for tests and benchmarks with libjpeg itself, so every
// colour space (RGB, grayscale, plain and Adobe-inverted CMYK) can be made on demand.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "Bitmap.h"

namespace testjpeg {

enum class TKind { Rgb, Gray, CmykPlain, CmykAdobe };

// pub must stay the first member: libjpeg only holds a pointer to pub, and TestJpegErrorExit casts
// that pointer back to the whole struct.
struct TEncodeError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" inline void TestJpegErrorExit(j_common_ptr cinfo)
{
    // Never returns to libjpeg; control resumes at Encode's setjmp, which then yields 1.
    std::longjmp(reinterpret_cast<TEncodeError*>(cinfo->err)->jump, 1);
}

// bitmap: 0xAARRGGBB pixels. Gray takes the green channel.
inline std::vector<uint8_t> Encode(const TBitmap& bitmap, TKind kind = TKind::Rgb, int quality = 90,
                                   bool progressive = false, const std::vector<uint8_t>& app1 = {})
{
    jpeg_compress_struct cinfo{};
    TEncodeError err{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<uint8_t> row(size_t(bitmap.Width) * 4);
    // Returns 0 on the first pass. A later error lands here, where the compressor is destroyed and
    // the output buffer released before throwing.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        throw std::runtime_error("test JPEG encoding failed");
    }
    cinfo.err = jpeg_std_error(&err.pub);
    // Replaces libjpeg's default error_exit, which would end the whole process.
    err.pub.error_exit = TestJpegErrorExit;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(bitmap.Width);
    cinfo.image_height = JDIMENSION(bitmap.Height);
    switch (kind) {
    case TKind::Rgb:
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        break;
    case TKind::Gray:
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        break;
    case TKind::CmykPlain:
    case TKind::CmykAdobe:
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
        break;
    }
    // Must follow the colour space settings, since the defaults depend on them. Quality, the Adobe
    // flag and progression must come after, or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // libjpeg writes an Adobe marker for CMYK by default; without it, readers take the inks as
    // plain.
    if (kind == TKind::CmykPlain)
        cinfo.write_Adobe_marker = FALSE;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // A marker must be written after jpeg_start_compress and before the first scanline.
    if (!app1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = bitmap.Scanline(int32_t(cinfo.next_scanline));
        for (int32_t x = 0; x < bitmap.Width; ++x) {
            const uint8_t r = uint8_t(src[x] >> 16), g = uint8_t(src[x] >> 8), b = uint8_t(src[x]);
            switch (kind) {
            case TKind::Rgb:
                row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
                break;
            case TKind::Gray:
                row[x] = g;
                break;
            // For example, 0xFF204060 becomes C=223, M=191, Y=159, K=0.
            case TKind::CmykPlain: // ink amounts, K = 0
                row[4 * x] = uint8_t(255 - r), row[4 * x + 1] = uint8_t(255 - g), row[4 * x + 2] = uint8_t(255 - b),
                        row[4 * x + 3] = 0;
                break;
            // The same pixel becomes 32, 64, 96, 255; here 255 means no ink.
            case TKind::CmykAdobe: // inverted inks, as Adobe applications write them
                row[4 * x] = r, row[4 * x + 1] = g, row[4 * x + 2] = b, row[4 * x + 3] = 255;
                break;
            }
        }
        JSAMPROW rowPtr = row.data();
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the buffer libjpeg allocated is destroyed and freed.
    std::vector<uint8_t> result(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

// An EXIF block holding only the orientation tag (little- or big-endian TIFF).
inline std::vector<uint8_t> ExifOrientation(int orientation, bool bigEndian = false)
{
    // TIFF offsets count from the byte-order mark after these six bytes, so offset 8 points right
    // after the 8-byte TIFF header.
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](int v) {
        if (bigEndian)
            b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
        else
            b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        bigEndian ? (put16(int(v >> 16)), put16(int(v & 0xFFFF))) : (put16(int(v & 0xFFFF)), put16(int(v >> 16)));
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);      // IFD0 right after the header
    put16(1);      // one entry
    put16(0x0112); // orientation
    put16(3);      // SHORT
    // Count of one value. The two put16 calls that follow fill the four-byte value field: the
    // orientation, then zero padding.
    put32(1);
    put16(orientation);
    put16(0);
    put32(0); // no next IFD
    return b;
}

// A bitmap filled with one colour.
inline TBitmap Solid(int32_t w, int32_t h, uint32_t colour)
{
    TBitmap b;
    b.SetSize(w, h);
    for (auto& p : b.Pixels)
        p = colour;
    return b;
}

} // namespace testjpeg
