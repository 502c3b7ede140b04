#include "FrameFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// `out` may be the pixels' own storage (see WritePpmFrame): each pixel is read whole
// before its bytes are written.
void ToRgb(const uint32_t* pixels, int32_t width, uint8_t* out)
{
    for (const uint32_t *p = pixels, *end = pixels + width; p < end; ++p, out += 3) {
        const uint32_t v = *p;
        out[0] = uint8_t(v >> 16);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v);
    }
}

// libpng reports failures by longjmp; nothing with a destructor may live in the frames
// it jumps over, so the C++ side (the file, its exceptions) stays in WritePngFrame and
// its callbacks catch everything before calling back into libpng.
struct TPngSink {
    TAtomicFile* File;
    std::exception_ptr Failure;
    char Message[256];
};

void PngError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<TPngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->Message, sizeof sink->Message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t size)
{
    auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
    try {
        sink->File->Write(data, size);
        return;
    } catch (...) {
        sink->Failure = std::current_exception();
    }
    png_error(png, "cannot write");
}

void PngFlush(png_structp) {}

bool EncodePng(png_structp png, png_infop info, const TBitmap& frame, uint8_t* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(frame.Width), png_uint_32(frame.Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < frame.Height; ++y) {
        ToRgb(frame.Scanline(y), frame.Width, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

void WritePpmFrame(TBitmap& frame, TAtomicFile& file)
{
    const std::string head =
        "P6\n" + std::to_string(frame.Width) + " " + std::to_string(frame.Height) + "\n255\n";
    file.Write(head.data(), head.size());
    // Pixel i's three bytes go to 3i, never past the 4i where it was read, nor past any
    // pixel still to be read.
    auto* bytes = reinterpret_cast<uint8_t*>(frame.Pixels.data());
    const size_t rowBytes = size_t(frame.Width) * 3;
    for (int32_t y = 0; y < frame.Height; ++y)
        ToRgb(frame.Scanline(y), frame.Width, bytes + size_t(y) * rowBytes);
    file.Write(bytes, rowBytes * size_t(frame.Height));
}

void WritePngFrame(const TBitmap& frame, TAtomicFile& file)
{
    TPngSink sink{&file, nullptr, "out of memory"};
    std::vector<uint8_t> row(size_t(frame.Width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool done = false;
    if (info) {
        png_set_write_fn(png, &sink, PngWrite, PngFlush);
        done = EncodePng(png, info, frame, row.data());
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (sink.Failure)
        std::rethrow_exception(sink.Failure);
    if (!done)
        throw std::runtime_error(std::string("cannot encode the PNG picture: ") + sink.Message);
}
