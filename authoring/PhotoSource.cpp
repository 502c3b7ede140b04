/*
 * Decodes photos of five kinds (JPEG, PNG, TIFF, WebP, HEIF/AVIF) from memory into TSourcePhoto.
 * The result holds interleaved 8- or 16-bit samples, with a channel count, a premultiplied flag, a
 * colour description (an ICC profile, or primaries from HEIF's nclx) and an EXIF orientation.
 * PhotoKindOf tells the kind from the first bytes, and DecodePhoto dispatches to the matching
 * decoder. Each decoder checks the pixel count against maxPixels before allocating and turns
 * library failures into EAuthoringError. ReadPhotoFacts reads only sizes and orientation. For TIFF
 * and HEIF it calls the decoders with a limit of 0, so EPixelCount carries the size out.
 */
#include "PhotoSource.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "AuthoringError.h"
#include "Bitmap.h"
#include "ExifReader.h"
#include "JpegDecoder.h"
#include "Orientation.h"
#include "SrgbPhoto.h"

namespace {

[[noreturn]] void Damaged(const std::string& what, const std::string& kind, const std::string& why)
{
    throw EAuthoringError(what + " cannot be read as " + kind + ": " + why);
}

// Over the pixel limit: the refusal, with the size for ReadPhotoFacts.
struct EPixelCount : EAuthoringError {
    // Keeps the refused size so that ReadPhotoFacts can learn a TIFF's or HEIF's dimensions by
    // catching this exception.
    EPixelCount(const std::string& what, int64_t w, int64_t h, int64_t maxPixels)
        : EAuthoringError(TooManyPixels(what, w, h, maxPixels)), Width(int32_t(w)), Height(int32_t(h))
    {
    }
    int32_t Width, Height;
};

void CheckPixels(const std::string& what, int64_t w, int64_t h, int64_t maxPixels)
{
    if (w < 1 || h < 1)
        throw EAuthoringError(what + " has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    // w and h are int64_t, so the product of any two 32-bit sides the decoders pass cannot
    // overflow.
    if (w * h > maxPixels)
        throw EPixelCount(what, w, h, maxPixels);
}

void Allocate(TSourcePhoto& p, const std::string& what)
{
    // Bits / 8 gives 1 or 2 bytes per sample: a 6000x4000 RGB photo at 16 bits needs 144,000,000
    // bytes.
    const size_t bytes = size_t(p.Width) * size_t(p.Height) * size_t(p.Channels) * size_t(p.Bits / 8);
    try {
        p.Samples.resize(bytes);
    } catch (const std::bad_alloc&) {
        // bytes >> 20 reports the size in MiB, rounded down.
        throw EAuthoringError(what + " is too large for the memory left (" + std::to_string(bytes >> 20) + " MiB)");
    }
}

TSourcePhoto DecodeJpegSource(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels)
{
    TSourcePhoto p;
    TBitmap bitmap;
    try {
        const TJpegSize s = ReadJpegSize(data, size);
        // The header's size is checked before DecodeJpeg runs, so an oversized JPEG is refused
        // without decoding its pixels.
        CheckPixels(what, s.Width, s.Height, maxPixels);
        DecodeJpeg(data, size, bitmap);
    } catch (const EJpegError& e) {
        Damaged(what, "a JPEG", e.what());
    }
    p.Width = bitmap.Width, p.Height = bitmap.Height;
    Allocate(p, what);
    uint8_t* o = p.Samples.data();
    // Three bytes are written per pixel, taken from bits 16, 8 and 0 of each decoded word, in that
    // order.
    for (const uint32_t c : bitmap.Pixels) {
        *o++ = uint8_t(c >> 16), *o++ = uint8_t(c >> 8), *o++ = uint8_t(c);
    }
    p.Colour.Icc = JpegIccProfile(data, size);
    p.Orientation = ExifOrientation(data, size);
    return p;
}

// libpng reports errors by longjmp; nothing with a destructor lives across setjmp.
struct TPngRead {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // libpng's message is copied here for Damaged. It is a plain array inside a plain struct, so
    // it outlives the longjmp unharmed.
    char error[200] = {};
};

extern "C" void PngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<TPngRead*>(png_get_io_ptr(png));
    // Compared as n > size - at so the subtraction cannot wrap. A short file raises a libpng
    // error, which longjmps back into DecodePng.
    if (n > r->size - r->at)
        png_error(png, "the file ends early");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

extern "C" void PngError(png_structp png, png_const_charp message)
{
    auto* r = static_cast<TPngRead*>(png_get_error_ptr(png));
    // Copying at most size-1 bytes into a zero-filled buffer keeps the last byte a terminator,
    // even for a long message.
    std::strncpy(r->error, message, sizeof r->error - 1);
    png_longjmp(png, 1);
}

extern "C" void PngWarning(png_structp, png_const_charp) {}

TSourcePhoto DecodePng(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels)
{
    TSourcePhoto p;
    TPngRead r{data, size};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw EAuthoringError(what + " cannot be read: out of memory");
    }
    std::vector<png_bytep> rows;
    std::string failure; // set before a longjmp of our own
    // setjmp returns nonzero when PngError or this function longjmps. The read struct is then
    // destroyed and either this function's own message or libpng's is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (!failure.empty())
            throw EAuthoringError(failure);
        Damaged(what, "a PNG", r.error);
    }
    png_set_read_fn(png, &r, PngRead);
    // libpng's own width and height limits are raised, so that the maxPixels check below is what
    // decides.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked right after the header, before any transform is set up or any sample is allocated.
    if (w < 1 || h < 1 || int64_t(w) * h > maxPixels) {
        failure = w < 1 || h < 1 ? what + " has no pixels" : TooManyPixels(what, w, h, maxPixels);
        png_longjmp(png, 1);
    }
    // These transforms expand palettes, 1/2/4-bit grey and tRNS transparency, so the samples come
    // out as 1 to 4 channels of 8 or 16 bits. png_read_update_info then reports the final layout.
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    if (png_get_bit_depth(png, info) == 16)
        png_set_swap(png); // to the machine's order
    // Lets png_read_image deinterlace an interlaced PNG into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    p.Width = int32_t(w), p.Height = int32_t(h);
    p.Channels = png_get_channels(png, info);
    p.Bits = png_get_bit_depth(png, info);
    // A failed allocation is passed on through the longjmp instead of thrown here, so the setjmp
    // branch frees the read struct first.
    try {
        Allocate(p, what);
        rows.resize(h);
    } catch (const EAuthoringError& e) {
        failure = e.what();
        png_longjmp(png, 1);
    }
    // Rows are packed: a 100-pixel-wide RGBA PNG of 16 bits has a stride of 100 × 4 × 2 = 800
    // bytes.
    const size_t stride = size_t(w) * size_t(p.Channels) * size_t(p.Bits / 8);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = p.Samples.data() + y * stride;
    png_read_image(png, rows.data());
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) && profile)
        p.Colour.Icc.assign(profile, profile + profileSize);
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    // Only the EXIF orientation is taken from an eXIf chunk; a PNG without one keeps the photo's
    // default orientation.
    if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif)
        p.Orientation = OrientationOf(ExifFromTiff(exif, exifSize));
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

// libtiff reads from memory through these.
struct TTiffMemory {
    const uint8_t* data;
    toff_t size;
    toff_t at = 0;
};

tsize_t TiffRead(thandle_t h, tdata_t out, tsize_t n)
{
    auto* m = static_cast<TTiffMemory*>(h);
    // A position past the end (reached by a seek) reads nothing rather than a negative count.
    const toff_t left = m->at < m->size ? m->size - m->at : 0;
    const toff_t take = std::min<toff_t>(left, toff_t(n));
    std::memcpy(out, m->data + m->at, size_t(take));
    m->at += take;
    return tsize_t(take);
}
// Writes always fail, as libtiff only reads here.
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<TTiffMemory*>(h);
    // whence picks the base as fseek does. The new position is not clamped; TiffRead treats a
    // position past the end as empty.
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + off;
    return m->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffMemory*>(h)->size; }
// Returning 0 reports no mapping, so libtiff reads through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// thread_local, so decodes on different threads each keep their own last message even though the
// handler is process-wide.
thread_local std::string tiffError;
void TiffErrorHandler(const char*, const char* format, va_list args)
{
    char text[300];
    // vsnprintf truncates to the buffer, so a long message is cut to 299 characters.
    std::vsnprintf(text, sizeof text, format, args);
    tiffError = text;
}

// The pixels of a TIFF of one plane, `pixelBytes` each, in rows without gaps, from its
// strips or its tiles.
void ReadTiffPixels(TIFF* tif, uint8_t* out, uint32_t w, uint32_t h, size_t pixelBytes, const std::string& what)
{
    const size_t stride = size_t(w) * pixelBytes;
    if (!TIFFIsTiled(tif)) {
        // A scanline must be exactly width × pixel bytes; otherwise rows would overlap or leave
        // gaps in out.
        if (size_t(TIFFScanlineSize(tif)) != stride)
            Damaged(what, "a TIFF", "its rows are not as long as its size says");
        for (uint32_t y = 0; y < h; ++y)
            if (TIFFReadScanline(tif, out + y * stride, y) < 0)
                Damaged(what, "a TIFF", tiffError);
        return;
    }
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    // A zero tile side would never advance the loops below, and a tile of another size would not
    // match the copy arithmetic.
    if (tw == 0 || th == 0 || size_t(TIFFTileSize(tif)) != size_t(tw) * th * pixelBytes)
        Damaged(what, "a TIFF", "its tiles are not as large as their size says");
    std::vector<uint8_t> tile(size_t(tw) * th * pixelBytes);
    // A 1000-wide photo with 256-wide tiles reads tiles at x = 0, 256, 512 and 768. The last tile
    // copies 232 pixels per row, and rows past h are skipped.
    for (uint32_t ty = 0; ty < h; ty += th)
        for (uint32_t tx = 0; tx < w; tx += tw) {
            if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0)
                Damaged(what, "a TIFF", tiffError);
            // Tiles along the right and bottom edges reach past the photo.
            const size_t rowBytes = size_t(std::min(tw, w - tx)) * pixelBytes;
            for (uint32_t y = 0; y < th && ty + y < h; ++y)
                std::memcpy(out + (ty + y) * stride + tx * pixelBytes, tile.data() + y * size_t(tw) * pixelBytes,
                            rowBytes);
        }
}

TSourcePhoto DecodeTiff(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels)
{
    // libtiff's handlers are process-wide: set once, whichever thread reads first.
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        TIFFSetErrorHandler(TiffErrorHandler);
        // A null warning handler silences libtiff's warnings; only errors reach tiffError.
        TIFFSetWarningHandler(nullptr);
    });
    // Cleared so that a failure reports this photo's message, not one left by an earlier decode on
    // this thread.
    tiffError.clear();
    TTiffMemory memory{data, toff_t(size)};
    // The m in the mode keeps libtiff from mapping the file. TIFFClose is the deleter, so every
    // Damaged throw below closes the TIFF.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFClientOpen("photo", "rm", &memory, TiffRead, TiffWrite, TiffSeek,
                                                              TiffClose, TiffSize, TiffMap, TiffUnmap),
                                               TIFFClose);
    if (!tif)
        Damaged(what, "a TIFF", tiffError);
    uint32_t w = 0, h = 0;
    // Fallbacks for fields a file may omit. Width and height stay 0 when absent, which CheckPixels
    // then refuses as no pixels.
    uint16_t spp = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // With maxPixels 0, as ReadPhotoFacts passes, any real size throws EPixelCount here, before
    // any pixel data is read.
    CheckPixels(what, w, h, maxPixels);
    TSourcePhoto p;
    p.Width = int32_t(w), p.Height = int32_t(h);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inkSet);
    // colours is the colour channel count before any extra sample: 3 for RGB, 1 for every other
    // photometric.
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const bool depth = (bits == 8 || bits == 16) && planar == PLANARCONFIG_CONTIG;
    // The plain case covers grey or RGB at 8 or 16 bits in one plane, with at most one extra
    // sample. For example, 8-bit RGBA has spp 4 = 3 + 1 with one extra sample, which is read as
    // alpha.
    const bool plain = (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK) && depth &&
                       (spp == colours || (spp == colours + 1 && extraCount == 1));
    const bool cmyk = photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && spp == 4 && depth;
    if (plain) {
        p.Channels = spp;
        p.Bits = bits;
        // Premultiplied only when the extra sample is associated alpha; unassociated alpha stays
        // straight.
        p.Premultiplied = spp > colours && extra[0] == EXTRASAMPLE_ASSOCALPHA;
        Allocate(p, what);
        ReadTiffPixels(tif.get(), p.Samples.data(), w, h, size_t(spp) * (bits / 8), what);
    } else if (cmyk) {
        // libtiff's own conversion takes 8-bit inks only; 16 bits are kept whole here.
        // Inks to light as that conversion does (and as a viewer without colour
        // management shows them): each colour is what its ink and the black leave.
        p.Channels = 3;
        p.Bits = 16;
        Allocate(p, what);
        std::vector<uint8_t> inks;
        try {
            inks.resize(size_t(w) * h * 4 * (bits / 8));
        } catch (const std::bad_alloc&) {
            throw EAuthoringError(what + " is too large for the memory left");
        }
        ReadTiffPixels(tif.get(), inks.data(), w, h, size_t(4) * (bits / 8), what);
        auto* out = reinterpret_cast<uint16_t*>(p.Samples.data());
        const size_t pixels = size_t(w) * h;
        for (size_t i = 0; i < pixels; ++i) {
            uint32_t ink[4];
            // 8-bit inks are widened to 16 bits by multiplying by 257, so 255 becomes 65535.
            for (int c = 0; c < 4; ++c)
                ink[c] = bits == 16 ? reinterpret_cast<const uint16_t*>(inks.data())[i * 4 + size_t(c)]
                                    : inks[i * 4 + size_t(c)] * 257u;
            // Each colour is (1 - ink) × (1 - black) on a 16-bit scale, rounded to nearest. Cyan 0
            // with black 32768 gives 32767, about half light. The largest product, 65535 × 65535 +
            // 32767, stays below 2^32.
            for (int c = 0; c < 3; ++c)
                out[i * 3 + size_t(c)] = uint16_t(((65535 - ink[c]) * (65535 - ink[3]) + 32767) / 65535);
        }
    } else {
        // Every other layout (palette, YCbCr, 1 to 4 bits, planes) through libtiff's own
        // conversion to 8-bit RGBA, which multiplies by alpha. Its rows are asked for in
        // the order the file stores them, so that the photo is turned below, as every
        // other photo is: libtiff's own turning only flips, and would leave a photo that
        // lies on its side (orientations 5 to 8) mirrored instead.
        p.Channels = 4;
        p.Premultiplied = true;
        Allocate(p, what);
        if (!TIFFReadRGBAImageOriented(tif.get(), w, h, reinterpret_cast<uint32_t*>(p.Samples.data()),
                                       orientation, 0))
            Damaged(what, "a TIFF", tiffError);
        // Its pixels are ABGR words: R, G, B, A in memory on this machine.
    }
    // An orientation outside 1..8 counts as upright.
    p.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
        p.Colour.Icc.assign(static_cast<uint8_t*>(profile), static_cast<uint8_t*>(profile) + profileSize);
    return p;
}

TSourcePhoto DecodeWebP(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        Damaged(what, "a WebP", "its header is damaged");
    CheckPixels(what, features.width, features.height, maxPixels);
    TSourcePhoto p;
    p.Width = features.width, p.Height = features.height;
    // Animated WebP always gets 4 channels, because its decoder is set to RGBA; only the first
    // frame is kept.
    p.Channels = features.has_alpha || features.has_animation ? 4 : 3;
    Allocate(p, what);
    const WebPData whole{data, size};
    if (features.has_animation) {
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_RGBA;
        std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> anim(WebPAnimDecoderNew(&whole, &options),
                                                                          WebPAnimDecoderDelete);
        uint8_t* frame = nullptr;
        int timestamp = 0;
        WebPAnimInfo info;
        // The canvas must match the size checked and allocated above, since the first frame is
        // copied over the whole buffer.
        if (!anim || !WebPAnimDecoderGetInfo(anim.get(), &info) || int(info.canvas_width) != p.Width ||
            int(info.canvas_height) != p.Height || !WebPAnimDecoderGetNext(anim.get(), &frame, &timestamp))
            Damaged(what, "a WebP", "its first frame does not decode");
        std::memcpy(p.Samples.data(), frame, p.Samples.size());
    } else {
        // Packed rows: 3 or 4 bytes per pixel with no padding, matching the buffer Allocate made.
        const size_t stride = size_t(p.Width) * size_t(p.Channels);
        const bool ok = p.Channels == 4
                            ? WebPDecodeRGBAInto(data, size, p.Samples.data(), p.Samples.size(), int(stride))
                            : WebPDecodeRGBInto(data, size, p.Samples.data(), p.Samples.size(), int(stride));
        if (!ok)
            Damaged(what, "a WebP", "its image data is damaged");
    }
    // Metadata is read through a demuxer after decoding. A file the demuxer cannot parse simply
    // keeps no profile and its default orientation.
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&whole), WebPDemuxDelete);
    WebPChunkIterator chunk;
    if (demux && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        p.Colour.Icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if (demux && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        p.Orientation = OrientationOf(ExifFromTiff(chunk.chunk.bytes, chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return p;
}

void HeifCheck(heif_error e, const std::string& what)
{
    if (e.code != heif_error_Ok)
        Damaged(what, "a HEIF or AVIF file", e.message ? e.message : "unknown error");
}

TSourcePhoto DecodeHeif(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels)
{
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    // The context reads data in place without copying, so data must outlive ctx; here both live
    // only for this call.
    HeifCheck(heif_context_read_from_memory_without_copy(ctx.get(), data, size, nullptr), what);
    heif_image_handle* rawHandle = nullptr;
    HeifCheck(heif_context_get_primary_image_handle(ctx.get(), &rawHandle), what);
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle,
                                                                                 heif_image_handle_release);
    TSourcePhoto p;
    // The size shown, after the turns and crops the file asks for.
    p.Width = heif_image_handle_get_width(handle.get());
    p.Height = heif_image_handle_get_height(handle.get());
    CheckPixels(what, p.Width, p.Height, maxPixels);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    const int depth = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    // A luma depth above 8 (such as 10 or 12) is decoded as 16-bit little-endian samples and
    // widened below.
    p.Bits = depth > 8 ? 16 : 8;
    p.Channels = alpha ? 4 : 3;
    p.Premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get());
    const heif_chroma chroma = p.Bits == 16 ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* rawImage = nullptr;
    HeifCheck(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr), what);
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The decoded plane must match the handle's size, because rows are copied at the handle's
    // width.
    if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != p.Width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != p.Height)
        Damaged(what, "a HEIF or AVIF file", "the decoded image is not the size its header gives");
    Allocate(p, what);
    const size_t row = size_t(p.Width) * size_t(p.Channels) * size_t(p.Bits / 8);
    // Rows are copied one at a time because the library's stride may be wider than a packed row.
    for (int32_t y = 0; y < p.Height; ++y)
        std::memcpy(p.Samples.data() + size_t(y) * row, plane + size_t(y) * size_t(stride), row);
    if (p.Bits == 16) {
        // 10 or 12 bits widened to 16, rounded: v * 65535 / (2^bits - 1).
        const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
        // For 10 bits, top is 1023. A sample of 1023 maps to 65535, and 512 maps to (512 × 65535 +
        // 511) / 1023 = 32800. Values above top are clamped first.
        const uint32_t top = (1u << std::min(bits, 16)) - 1;
        auto* s = reinterpret_cast<uint16_t*>(p.Samples.data());
        for (size_t i = 0, n = p.Samples.size() / 2; i < n; ++i)
            s[i] = uint16_t((std::min<uint32_t>(s[i], top) * 65535u + top / 2) / top);
    }
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle.get());
    // An embedded ICC profile is copied as it is; if reading it fails, the profile is dropped
    // rather than kept partly filled.
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        p.Colour.Icc.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
        if (heif_image_handle_get_raw_color_profile(handle.get(), p.Colour.Icc.data()).code != heif_error_Ok)
            p.Colour.Icc.clear();
    } else if (type == heif_color_profile_type_nclx) {
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok && nclx) {
            // Primaries other than sRGB's (BT.709) with the usual SDR transfers; HDR
            // transfers (PQ, HLG) are shown as they are.
            const int tc = nclx->transfer_characteristics;
            const int cp = nclx->color_primaries;
            if (cp != 1 && cp != 2 && (tc == 1 || tc == 6 || tc == 13 || tc == 14 || tc == 15 || tc == 2)) {
                // The eight floats are the red, green, blue and white chromaticities as x, y
                // pairs, stored in that order.
                p.Colour.HasPrimaries = true;
                const float xy[8] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                     nclx->color_primary_green_x, nclx->color_primary_green_y,
                                     nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                                     nclx->color_primary_white_x, nclx->color_primary_white_y};
                std::copy(xy, xy + 8, p.Colour.Primaries);
            }
            heif_nclx_color_profile_free(nclx);
        }
    }
    // libheif has already turned, mirrored and cropped the image as the file says, so
    // an EXIF orientation inside must not be applied again.
    p.Orientation = 1;
    return p;
}

} // namespace

// The megapixel figure is rounded down: a limit of 50,000,000 pixels reads as 50 megapixels.
std::string TooManyPixels(const std::string& what, int64_t width, int64_t height, int64_t maxPixels)
{
    return what + " is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(maxPixels / 1000000) + " megapixels an album's photo may have";
}

TPhotoKind PhotoKindOf(const uint8_t* d, size_t n)
{
    if (LooksLikeJpeg(d, n))
        return TPhotoKind::Jpeg;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return TPhotoKind::Png;
    // TIFF is accepted in either byte order, with either of two version markers.
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0 ||
                   std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0))
        return TPhotoKind::Tiff;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return TPhotoKind::WebP;
    if (n >= 12 && std::memcmp(d + 4, "ftyp", 4) == 0) {
        // libheif sees at most the first 1 MiB, and only a file it reports as supported counts as
        // HEIF.
        const heif_filetype_result r = heif_check_filetype(d, int(std::min<size_t>(n, 1 << 20)));
        if (r == heif_filetype_yes_supported)
            return TPhotoKind::Heif;
    }
    return TPhotoKind::Unknown;
}

const char* PhotoKindName(TPhotoKind kind)
{
    switch (kind) {
    case TPhotoKind::Jpeg: return "JPEG";
    case TPhotoKind::Png: return "PNG";
    case TPhotoKind::Tiff: return "TIFF";
    case TPhotoKind::WebP: return "WebP";
    case TPhotoKind::Heif: return "HEIF";
    case TPhotoKind::Unknown: break;
    }
    return "unknown";
}

TSourcePhoto DecodePhoto(const uint8_t* data, size_t size, const std::string& what, int64_t maxPixels)
{
    // The kind is told from the content alone; the file's name plays no part.
    switch (PhotoKindOf(data, size)) {
    case TPhotoKind::Jpeg: return DecodeJpegSource(data, size, what, maxPixels);
    case TPhotoKind::Png: return DecodePng(data, size, what, maxPixels);
    case TPhotoKind::Tiff: return DecodeTiff(data, size, what, maxPixels);
    case TPhotoKind::WebP: return DecodeWebP(data, size, what, maxPixels);
    case TPhotoKind::Heif: return DecodeHeif(data, size, what, maxPixels);
    case TPhotoKind::Unknown: break;
    }
    throw EAuthoringError(what + " is not a JPEG file nor a HEIC, AVIF, WebP, PNG or TIFF one");
}

TPhotoFacts ReadPhotoFacts(const uint8_t* data, size_t size)
{
    // The decoders' own header reads, stopped before any pixel: a size limit of one
    // pixel makes each throw once the size is known.
    TPhotoFacts facts;
    facts.Kind = PhotoKindOf(data, size);
    int orientation = 1;
    switch (facts.Kind) {
    case TPhotoKind::Jpeg:
        try {
            const TJpegSize s = ReadJpegSize(data, size);
            facts.Width = s.Width, facts.Height = s.Height;
        } catch (const EJpegError&) {
            // A JPEG whose header cannot be read gives facts that are entirely empty, kind
            // included.
            return {};
        }
        orientation = ExifOrientation(data, size);
        // Only a JPEG is checked for showing as sRGB, from its assembled ICC profile.
        facts.SrgbJpeg = ShowsAsSrgb(JpegIccProfile(data, size));
        break;
    case TPhotoKind::Png:
        if (size < 24)
            return {};
        // The big-endian width and height sit at bytes 16 to 23, right after the 8-byte signature
        // and the 8-byte header of the first chunk.
        facts.Width = int32_t(uint32_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19]);
        facts.Height = int32_t(uint32_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23]);
        break;
    case TPhotoKind::WebP:
        if (!WebPGetInfo(data, size, &facts.Width, &facts.Height))
            return {};
        break;
    case TPhotoKind::Tiff:
    case TPhotoKind::Heif:
        try {
            // The limit of 0 makes a readable header throw EPixelCount with the size. A zero size
            // or a damaged file throws another error, which gives empty facts.
            const TSourcePhoto p = facts.Kind == TPhotoKind::Tiff ? DecodeTiff(data, size, "", 0) : DecodeHeif(data, size, "", 0);
            (void)p;
        } catch (const EPixelCount& e) {
            facts.Width = e.Width, facts.Height = e.Height;
        } catch (const std::exception&) {
            return {};
        }
        break;
    case TPhotoKind::Unknown: return {};
    }
    if (facts.Width <= 0 || facts.Height <= 0)
        return {};
    // Only the JPEG case reads an orientation. A sideways one swaps the sides so the facts give
    // the upright size: 4000x3000 with orientation 6 becomes 3000x4000.
    if (orientation >= 5 && orientation <= 8)
        std::swap(facts.Width, facts.Height);
    return facts;
}
