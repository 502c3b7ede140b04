#include "JpegDecoder.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. We jump
// back to the decoding function and turn the error into an exception there, outside
// every libjpeg frame; only plain C data lives across the jump.
struct TErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    const std::atomic<bool>* cancel;
    bool cancelled;
    std::exception_ptr readFailure; // set before the jump, never made or dropped across it
};

extern "C" void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

thread_local const std::function<bool()>* t_stop = nullptr;
thread_local TJpegWarningScope* t_warnings = nullptr;

// Called by libjpeg as it works, also inside the whole-photo pass of a progressive
// photo, and by us between bands: a stop asked for leaves the same way as an error.
extern "C" void Progress(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    if ((err->cancel && err->cancel->load(std::memory_order_relaxed)) || (t_stop && (*t_stop)())) {
        err->cancelled = true;
        std::longjmp(err->jump, 1);
    }
}

// The library prints warnings to stderr by default; a player has no console.
extern "C" void EmitMessage(j_common_ptr cinfo, int msgLevel)
{
    if (msgLevel >= 0)
        return;
    cinfo->err->num_warnings++;
    if (!t_warnings)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF: t_warnings->Note(true, true); break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE: t_warnings->Note(false, true); break;
    default: break; // bytes left over, an odd scan order: the picture is whole
    }
}
extern "C" void OutputMessage(j_common_ptr) {}

// Bytes that are read as the decoder goes, a piece at a time: what libjpeg's memory
// source does for bytes in memory, including its answer to a stream cut short (a
// warning and an end marker), for bytes anywhere else.
struct TReadSource {
    static constexpr size_t PieceBytes = 64 * 1024;
    jpeg_source_mgr pub{};
    const TJpegBytes* bytes = nullptr;
    uint64_t position = 0; // of the next piece
    std::unique_ptr<JOCTET[]> piece;
};

extern "C" void InitSource(j_decompress_ptr) {}
extern "C" void TermSource(j_decompress_ptr) {}

extern "C" boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<TReadSource*>(cinfo->src);
    static const JOCTET EndMarker[2] = {0xFF, JPEG_EOI};
    const size_t left = source->bytes->Size() - std::min<uint64_t>(source->position, source->bytes->Size());
    if (left == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->pub.next_input_byte = EndMarker;
        source->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t n = std::min(left, TReadSource::PieceBytes);
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    try {
        source->bytes->Read(source->position, source->piece.get(), n);
    } catch (...) {
        err->readFailure = std::current_exception();
    }
    // Out of the handler before leaving: the exception goes to the decoding function.
    if (err->readFailure)
        std::longjmp(err->jump, 1);
    source->position += n;
    source->pub.next_input_byte = source->piece.get();
    source->pub.bytes_in_buffer = n;
    return TRUE;
}

extern "C" void SkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<TReadSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    // Past what is at hand: the rest is skipped without reading it.
    source->position += uint64_t(count) - source->pub.bytes_in_buffer;
    source->pub.bytes_in_buffer = 0;
}

// Owns the decompressor so every way out (an exception from the caller's allocation
// included) releases it.
struct TDecompressor {
    jpeg_decompress_struct cinfo{};
    TErrorManager err{};
    jpeg_progress_mgr progress{};
    TReadSource source;
    bool created = false;
    ~TDecompressor()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

void CheckScale(int scaleDenom)
{
    if (scaleDenom != 1 && scaleDenom != 2 && scaleDenom != 4 && scaleDenom != 8)
        throw EJpegError("JPEG scale must be 1/1, 1/2, 1/4 or 1/8, not 1/" + std::to_string(scaleDenom));
}

void CheckSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        throw EJpegError("JPEG photo has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    if (width * height > MaxJpegPixels)
        throw EJpegError("JPEG photo claims " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, more than the " + std::to_string(MaxJpegPixels / 1000000) +
                         " megapixels this program decodes");
}

// A Huffman-coded baseline scan spends at least two bits on every 8 x 8 block (a DC code
// and an end-of-block code), so a file of n bytes holds at most 4n blocks of its first
// component; a progressive one still spends at least one bit on each block's first DC
// value (its AC scans can code long runs of empty blocks in a few bits), so at most 8n.
// Claims far beyond that (with room for a photo cut short) are a damaged header, not a
// photo: refuse them before allocating the pixels, or libjpeg's whole-photo buffers of a
// progressive one. Arithmetic coding can spend less than a bit on a block: no bound.
void CheckPlausible(const jpeg_decompress_struct& cinfo, size_t bytes)
{
    if (cinfo.arith_code)
        return;
    const int64_t pixelsPerByte = cinfo.progressive_mode ? 4096 : 1024;
    const int64_t pixels = int64_t(cinfo.image_width) * int64_t(cinfo.image_height);
    if (pixels > int64_t(bytes) * pixelsPerByte)
        throw EJpegError("JPEG photo claims " + std::to_string(cinfo.image_width) + " x " +
                         std::to_string(cinfo.image_height) + " pixels but holds only " + std::to_string(bytes) +
                         " bytes: its header is damaged");
}

// CMYK as libjpeg delivers it, four bytes per pixel in place, to 0xFFRRGGBB. Adobe
// applications write the inks inverted (0 = full ink); others write them plain.
void CmykToRgb(uint32_t* pixels, size_t count, bool inverted)
{
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = bytes[4 * i], m = bytes[4 * i + 1], y = bytes[4 * i + 2], k = bytes[4 * i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now each value is the share of light that passes (255 = no ink).
        const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// Silences the library, reads the header and refuses implausible sizes. Called only
// from a function that has set d.err.jump, which a decoder error jumps back to.
void ReadHeader(TDecompressor& d, const TJpegBytes& bytes)
{
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = ErrorExit;
    d.err.pub.emit_message = EmitMessage;
    d.err.pub.output_message = OutputMessage;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.progress.progress_monitor = Progress;
    d.cinfo.progress = &d.progress;
    if (bytes.Data()) {
        jpeg_mem_src(&d.cinfo, bytes.Data(), static_cast<unsigned long>(bytes.Size()));
    } else {
        d.source.bytes = &bytes;
        // Left uninitialised, as it is filled before it is read (the WebAssembly build's
        // C++ library has no make_unique_for_overwrite).
        d.source.piece.reset(new JOCTET[TReadSource::PieceBytes]);
        d.source.pub.init_source = InitSource;
        d.source.pub.fill_input_buffer = FillInputBuffer;
        d.source.pub.skip_input_data = SkipInputData;
        d.source.pub.resync_to_restart = jpeg_resync_to_restart;
        d.source.pub.term_source = TermSource;
        d.cinfo.src = &d.source.pub;
    }
    jpeg_read_header(&d.cinfo, TRUE);
    CheckSize(d.cinfo.image_width, d.cinfo.image_height);
    CheckPlausible(d.cinfo, bytes.Size());
}

// After the jump back: the reason the decoder stopped, as an exception.
[[noreturn]] void ThrowDecoderError(const TErrorManager& err)
{
    if (err.readFailure)
        std::rethrow_exception(err.readFailure);
    if (err.cancelled)
        throw EJpegCancelled();
    throw EJpegError(std::string("JPEG: ") + err.message);
}

} // namespace

TJpegAbandonScope::TJpegAbandonScope(std::function<bool()> stop) : m_stop(std::move(stop)), m_outer(t_stop)
{
    t_stop = &m_stop;
}

TJpegAbandonScope::~TJpegAbandonScope() { t_stop = m_outer; }

TJpegWarningScope::TJpegWarningScope() : m_outer(t_warnings) { t_warnings = this; }

TJpegWarningScope::~TJpegWarningScope() { t_warnings = m_outer; }

void TJpegWarningScope::Note(bool cutShort, bool dataMissing)
{
    m_cutShort = m_cutShort || cutShort;
    m_dataMissing = m_dataMissing || dataMissing;
    if (m_outer)
        m_outer->Note(cutShort, dataMissing);
}

bool LooksLikeJpeg(const uint8_t* data, size_t size)
{
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::array<TJpegSize, 4> ReadJpegSizes(const TJpegBytes& bytes)
{
    TDecompressor d;
    if (setjmp(d.err.jump))
        ThrowDecoderError(d.err);
    ReadHeader(d, bytes);
    std::array<TJpegSize, 4> sizes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        d.cinfo.scale_num = 1;
        d.cinfo.scale_denom = 1u << i;
        jpeg_calc_output_dimensions(&d.cinfo);
        sizes[i] = TJpegSize{int32_t(d.cinfo.output_width), int32_t(d.cinfo.output_height),
                             jpeg_has_multiple_scans(&d.cinfo) != 0};
    }
    return sizes;
}

TJpegSize ReadJpegSize(const TJpegBytes& bytes, int scaleDenom)
{
    CheckScale(scaleDenom);
    return ReadJpegSizes(bytes)[size_t(std::countr_zero(unsigned(scaleDenom)))];
}

void DecodeJpegBands(const TJpegBytes& bytes, const std::function<void(int32_t, int32_t)>& begin,
                     const std::function<uint32_t*(int32_t)>& rowAt, const std::function<void(int32_t)>& rowsDone,
                     int32_t bandRows, int scaleDenom, const std::atomic<bool>* cancel)
{
    CheckScale(scaleDenom);
    TDecompressor d;
    JSAMPROW band[64]; // declared before the jump target: nothing with a destructor is born after it
    if (setjmp(d.err.jump))
        ThrowDecoderError(d.err);
    d.err.cancel = cancel;
    ReadHeader(d, bytes);

    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA; // BGRA in memory is 0xAARRGGBB, alpha 255
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = static_cast<unsigned>(scaleDenom);
    jpeg_calc_output_dimensions(&d.cinfo);
    const int32_t width = int32_t(d.cinfo.output_width), height = int32_t(d.cinfo.output_height);
    CheckSize(width, height);
    begin(width, height);

    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        Progress(reinterpret_cast<j_common_ptr>(&d.cinfo));
        const auto first = int32_t(d.cinfo.output_scanline);
        const int32_t rows = std::min(std::clamp<int32_t>(bandRows, 1, 64), height - first);
        for (int32_t i = 0; i < rows; ++i)
            band[i] = reinterpret_cast<JSAMPROW>(rowAt(first + i));
        int32_t got = 0;
        while (got < rows) {
            const auto n = int32_t(jpeg_read_scanlines(&d.cinfo, band + got, JDIMENSION(rows - got)));
            if (n == 0)
                break; // cannot happen: either source pads a stream cut short
            got += n;
        }
        if (cmyk)
            for (int32_t i = 0; i < got; ++i)
                CmykToRgb(reinterpret_cast<uint32_t*>(band[i]), size_t(width), d.cinfo.saw_Adobe_marker);
        if (rowsDone)
            rowsDone(first + got);
        if (got < rows)
            break;
    }
    // Finishing reads up to the end marker; a stream cut short only warns here.
    jpeg_finish_decompress(&d.cinfo);
}

void DecodeJpeg(const TJpegBytes& bytes, const std::function<uint32_t*(int32_t, int32_t)>& allocate,
                int scaleDenom, const std::function<void(int32_t)>& rowsDone, const std::atomic<bool>* cancel)
{
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    DecodeJpegBands(
        bytes,
        [&](int32_t w, int32_t h) {
            pixels = allocate(w, h);
            width = w;
        },
        [&](int32_t y) { return pixels + size_t(y) * size_t(width); }, rowsDone, JpegBandRows, scaleDenom, cancel);
}

void DecodeJpeg(const TJpegBytes& bytes, TBitmap& bitmap, int scaleDenom)
{
    TBitmap result;
    DecodeJpeg(
        bytes,
        [&result](int32_t w, int32_t h) {
            result.Width = w;
            result.Height = h;
            result.Pixels.resize(size_t(w) * size_t(h));
            return result.Pixels.data();
        },
        scaleDenom);
    bitmap = std::move(result);
}
