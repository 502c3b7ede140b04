/*
 * Streams a frame to a file as 8-bit RGB, a batch of rows at a time. The constructor writes the
 * PPM head or sets up libpng and writes the PNG head. Rows converts each batch into m_rgb and
 * writes it. Finish rethrows a kept failure, checks the row count and, for PNG, writes the end.
 * Each libpng call that may fail runs inside a small function that sets its own jump point and
 * returns false, and TPng::Failure then turns the caught write exception or libpng's message into
 * one to throw; m_png stays null for PPM.
 */
#include "FrameFileWriter.h"

#include <cstdio>
#include <png.h>
#include <stdexcept>
#include <string>

namespace {

// Takes bits 16 to 23, 8 to 15 and 0 to 7 of each pixel, so 0xFF336699 becomes the bytes 0x33,
// 0x66, 0x99; the top byte is dropped.
void ToRgb(const uint32_t* pixels, size_t count, uint8_t* out)
{
    for (const uint32_t *p = pixels, *end = pixels + count; p < end; ++p, out += 3) {
        const uint32_t v = *p;
        out[0] = uint8_t(v >> 16);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v);
    }
}

// libpng reports failures by longjmp; nothing with a destructor may live in the frames
// it jumps over, so the C++ side (the file, its exceptions) stays out of the functions
// that set the jump, and the write callback catches everything before calling back
// into libpng.
struct TPngSink {
    TAtomicFile* File;
    std::exception_ptr Failure;
    char Message[256];
};

void PngError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<TPngSink*>(png_get_error_ptr(png));
    // Keeps the message in the sink so it can still be read after the jump; snprintf truncates it
    // to fit Message.
    std::snprintf(sink->Message, sizeof sink->Message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped: only errors stop the encoding.
void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t size)
{
    auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
    // An exception must not cross libpng's frames, so it is caught and kept in the sink, and
    // png_error then takes the jump.
    try {
        sink->File->Write(data, size);
        return;
    } catch (...) {
        sink->Failure = std::current_exception();
    }
    png_error(png, "cannot write");
}

void PngFlush(png_structp) {}

bool PngHead(png_structp png, png_infop info, int32_t width, int32_t height)
{
    // Each of these functions sets its own jump point, since jumping to one whose function has
    // already returned is undefined; false means libpng jumped back here after an error.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool PngRows(png_structp png, uint8_t* rgb, size_t rowBytes, int32_t count)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The rows lie back to back in rgb, rowBytes apart.
    for (int32_t i = 0; i < count; ++i)
        png_write_row(png, rgb + size_t(i) * rowBytes);
    return true;
}

bool PngEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, info);
    return true;
}

} // namespace

struct TFrameFileWriter::TPng {
    TPngSink Sink;
    png_structp Png = nullptr;
    png_infop Info = nullptr;

    // Message starts as out of memory, which Failure reports if no other message was stored.
    explicit TPng(TAtomicFile& file) : Sink{&file, nullptr, "out of memory"} {}
    // Frees whichever libpng structures were made; a null argument skips that one.
    ~TPng() { png_destroy_write_struct(Png ? &Png : nullptr, Info ? &Info : nullptr); }
    std::exception_ptr Failure() const
    {
        // Prefers the exception the write callback caught (a full disk) over libpng's own message.
        return Sink.Failure ? Sink.Failure
                            : std::make_exception_ptr(
                                  std::runtime_error(std::string("cannot encode the PNG picture: ") + Sink.Message));
    }
};

TFrameFileWriter::TFrameFileWriter(TAtomicFile& file, TFormat format, int32_t width, int32_t height)
    : m_file(file), m_format(format), m_width(width), m_height(height)
{
    if (format == TFormat::Ppm) {
        // For 640 by 480 the head is P6, newline, 640 480, newline, 255, newline.
        const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        m_file.Write(head.data(), head.size());
        return;
    }
    m_png = std::make_unique<TPng>(file);
    // &m_png->Sink becomes the error and I/O pointer that the callbacks cast back to TPngSink.
    m_png->Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &m_png->Sink, PngError, PngWarning);
    m_png->Info = m_png->Png ? png_create_info_struct(m_png->Png) : nullptr;
    // A null Png leaves Info null too, so this one test covers both.
    if (!m_png->Info)
        throw std::runtime_error("cannot encode the PNG picture: out of memory");
    png_set_write_fn(m_png->Png, &m_png->Sink, PngWrite, PngFlush);
    if (!PngHead(m_png->Png, m_png->Info, width, height))
        std::rethrow_exception(m_png->Failure());
}

TFrameFileWriter::~TFrameFileWriter() = default;

void TFrameFileWriter::Rows(const uint32_t* rows, int32_t count) noexcept
{
    // Once a failure is kept, later batches are skipped; Finish rethrows it before it looks at the
    // row count.
    if (m_failure || count <= 0)
        return;
    try {
        const size_t rowBytes = size_t(m_width) * 3;
        // m_rgb is reused between calls and grows to the largest batch: 3 rows of 1000 pixels take
        // 9000 bytes.
        m_rgb.resize(size_t(count) * rowBytes);
        // The batch's rows are contiguous, so one pass converts count times width pixels.
        ToRgb(rows, size_t(count) * size_t(m_width), m_rgb.data());
        if (m_format == TFormat::Ppm)
            m_file.Write(m_rgb.data(), m_rgb.size());
        else if (!PngRows(m_png->Png, m_rgb.data(), rowBytes, count))
            m_failure = m_png->Failure();
        m_rowsWritten += count;
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void TFrameFileWriter::Finish()
{
    // A kept failure goes first, so a full disk is not reported as missing rows; the PNG end is
    // written only once every row arrived.
    if (m_failure)
        std::rethrow_exception(m_failure);
    if (m_rowsWritten != m_height)
        throw std::logic_error("the frame's file got " + std::to_string(m_rowsWritten) + " of " +
                               std::to_string(m_height) + " rows");
    if (m_png && !PngEnd(m_png->Png, m_png->Info))
        std::rethrow_exception(m_png->Failure());
}
