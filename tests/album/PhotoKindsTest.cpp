// Photos of every kind a phone or a computer saves go into an album through `create`:
// their colours brought to sRGB, turned upright, transparency on black, 16 bits rounded,
// scaled down on request; damaged files refused by name. The files are made here with
// libpng, libtiff, libjpeg and Little CMS, and with Debian's own encoders (heif-enc,
// avifenc, cwebp, webpmux) from such a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <functional>
#include <map>
#include <lcms2.h>
#include <png.h>
#include <zlib.h>
#include <set>
#include <tiffio.h>

#include "AlbumFile.h"
#include "AlbumReader.h"
#include "AlbumTestUtil.h"
#include "JpegDecoder.h"
#include "PhotoSize.h"
#include "SrgbPhoto.h"
#include "TestProfiles.h"
#include "ToolRun.h"

namespace {

// ---- Colour science, from the published definitions (not from the code under test).

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// Display P3 (D65, sRGB's curve) to sRGB, linear light: the matrix published for the
// two colour spaces (both D65, so no adaptation).
const double P3ToSrgb[3][3] = {{1.2249401, -0.2249404, 0.0}, {-0.0420569, 1.0420571, 0.0}, {-0.0196376, -0.0786361, 1.0982735}};

// An 8-bit Display P3 colour as sRGB shows it: clipped at the edge of sRGB's gamut.
uint32_t P3AsSrgb(uint32_t p3)
{
    const double in[3] = {SrgbToLinear(((p3 >> 16) & 255) / 255.0), SrgbToLinear(((p3 >> 8) & 255) / 255.0),
                          SrgbToLinear((p3 & 255) / 255.0)};
    uint32_t out = 0;
    for (int r = 0; r < 3; ++r) {
        const double lin = std::clamp(P3ToSrgb[r][0] * in[0] + P3ToSrgb[r][1] * in[1] + P3ToSrgb[r][2] * in[2], 0.0, 1.0);
        out = out << 8 | uint32_t(std::lround(LinearToSrgb(lin) * 255));
    }
    return out;
}

std::vector<uint8_t> DisplayP3Profile() { return testprofiles::DisplayP3(); }
std::vector<uint8_t> SrgbProfile() { return testprofiles::Srgb(); }

// ---- Pictures: a grid of 16 x 16 patches, one letter each, so that where each patch
// lands shows how the photo was turned.

constexpr int Patch = 16;

struct TGrid {
    std::vector<std::string> rows; // letters, e.g. {"ABC", "DEF"}
    int Width() const { return int(rows[0].size()) * Patch; }
    int Height() const { return int(rows.size()) * Patch; }
};

// 16-bit RGBA samples (the letter's colour, its alpha) of the grid.
struct TSamples {
    int w, h;
    std::vector<uint16_t> rgba;
};

using TPalette = std::function<std::array<uint16_t, 4>(char)>; // 16-bit R, G, B, A

TSamples Paint(const TGrid& grid, const TPalette& palette)
{
    TSamples s{grid.Width(), grid.Height(), {}};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const auto c = palette(grid.rows[size_t(y / Patch)][size_t(x / Patch)]);
            s.rgba.insert(s.rgba.end(), c.begin(), c.end());
        }
    return s;
}

// Six colours well apart, opaque; 8-bit values widened to 16 bits.
std::array<uint16_t, 4> Six(char letter)
{
    static const std::map<char, uint32_t> colours = {{'A', 0xC86432}, {'B', 0x32C864}, {'C', 0x3264C8},
                                                     {'D', 0xE6E6E6}, {'E', 0x808080}, {'F', 0x202020}};
    const uint32_t c = colours.at(letter);
    return {uint16_t(((c >> 16) & 255) * 257), uint16_t(((c >> 8) & 255) * 257), uint16_t((c & 255) * 257), 65535};
}

// ---- Writers.

std::vector<uint8_t> ExifWithOrientation(int orientation)
{
    // "MM", 42, IFD at 8: one entry, Orientation (0x0112) SHORT 1.
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0, 0};
}

void WritePng(const std::string& path, const TSamples& s, int channels, int bits,
              const std::vector<uint8_t>& icc = {}, int orientation = 0)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    const int type = channels == 4 ? PNG_COLOR_TYPE_RGBA : channels == 3 ? PNG_COLOR_TYPE_RGB
                     : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, png_uint_32(s.w), png_uint_32(s.h), bits, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!icc.empty())
        png_set_iCCP(png, info, "icc", 0, icc.data(), png_uint_32(icc.size()));
    std::vector<uint8_t> exif = ExifWithOrientation(orientation);
    if (orientation)
        png_set_eXIf_1(png, info, png_uint_32(exif.size()), exif.data());
    png_write_info(png, info);
    std::vector<uint8_t> row;
    for (int y = 0; y < s.h; ++y) {
        row.clear();
        for (int x = 0; x < s.w; ++x) {
            const uint16_t* p = &s.rgba[size_t(y * s.w + x) * 4];
            const uint16_t grey[2] = {p[1], p[3]};
            const uint16_t* use = channels <= 2 ? grey : p;
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = channels == 3 || channels == 1 ? use[c] : (c == channels - 1 ? p[3] : use[c]);
                if (bits == 16)
                    row.push_back(uint8_t(v >> 8)), row.push_back(uint8_t(v));
                else
                    row.push_back(uint8_t(v >> 8));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void WriteTiff(const std::string& path, const TSamples& s, int channels, int bits, const std::vector<uint8_t>& icc = {},
               int orientation = 1)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(orientation));
    if (channels == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!icc.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    std::vector<uint8_t> row(size_t(s.w) * size_t(channels) * size_t(bits / 8));
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = s.rgba[size_t(y * s.w + x) * 4 + size_t(c)];
                if (bits == 16)
                    reinterpret_cast<uint16_t*>(row.data())[x * channels + c] = v;
                else
                    row[size_t(x * channels + c)] = uint8_t(v >> 8);
            }
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
}

// A JPEG of the samples (opaque, 8-bit) with an ICC profile and an EXIF orientation
// put in as a camera does.
std::vector<uint8_t> MakeJpeg(const TSamples& s, const std::vector<uint8_t>& icc = {}, int orientation = 0)
{
    TBitmap b;
    b.SetSize(s.w, s.h);
    for (size_t i = 0; i < b.Pixels.size(); ++i)
        b.Pixels[i] = 0xFF000000u | uint32_t(s.rgba[i * 4] >> 8) << 16 | uint32_t(s.rgba[i * 4 + 1] >> 8) << 8 |
                      uint32_t(s.rgba[i * 4 + 2] >> 8);
    std::vector<uint8_t> app1;
    if (orientation) {
        app1 = {'E', 'x', 'i', 'f', 0, 0};
        const auto tiff = ExifWithOrientation(orientation);
        app1.insert(app1.end(), tiff.begin(), tiff.end());
    }
    const std::vector<uint8_t> jpeg = testjpeg::Encode(b, testjpeg::TKind::Rgb, 100, false, app1);
    return icc.empty() ? jpeg : testprofiles::WithIcc(jpeg, icc);
}

// ---- Running the tool and reading back what it stored.

struct TRun {
    TToolResult result;
    std::vector<std::vector<uint8_t>> photos; // as stored in the album
};

TRun Create(const TTempDir& dir, const std::vector<std::string>& photos, const std::vector<std::string>& options = {})
{
    std::vector<std::string> argv = {QUILLANE_ALBUM_TOOL, "create", "-o", "album", "--player", "player"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), photos.begin(), photos.end());
    TRun run{RunProgram(QUILLANE_ALBUM_TOOL, argv, dir.Path()), {}};
    if (run.result.status != 0)
        return run;
    const std::vector<uint8_t> bytes = ReadBytes(dir / "album");
    TAlbumFile file(dir / "album");
    for (const TPhotoEntry& e : ReadAlbum(file).Photos)
        run.photos.emplace_back(bytes.begin() + e.Offset, bytes.begin() + e.Offset + e.Size);
    std::filesystem::remove(dir / "album");
    return run;
}

// Runs a command line (an encoder); true when it exited 0.
bool Encode(const TTempDir& dir, const std::vector<std::string>& argv)
{
    return RunProgram("/usr/bin/" + argv[0], argv, dir.Path()).status == 0;
}

TBitmap DecodeStored(const std::vector<uint8_t>& jpeg)
{
    TBitmap b;
    DecodeJpeg(jpeg.data(), jpeg.size(), b);
    return b;
}

int Distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : {16, 8, 0})
        d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return d;
}

// Every patch's centre against the colour its letter should show as.
void ExpectGrid(const TBitmap& b, const TGrid& want, const std::function<uint32_t(char)>& colour, int tolerance,
                const std::string& name)
{
    ASSERT_EQ(b.Width, want.Width()) << name;
    ASSERT_EQ(b.Height, want.Height()) << name;
    for (size_t r = 0; r < want.rows.size(); ++r)
        for (size_t c = 0; c < want.rows[r].size(); ++c) {
            const uint32_t got = b.Pixel(int(c) * Patch + Patch / 2, int(r) * Patch + Patch / 2) & 0xFFFFFF;
            const uint32_t expected = colour(want.rows[r][c]);
            EXPECT_LE(Distance(got, expected), tolerance)
                << name << ": patch " << want.rows[r][c] << " shows " << std::hex << got << ", expected " << expected;
        }
}

uint32_t Rgb8(const std::array<uint16_t, 4>& c)
{
    return uint32_t(std::lround(c[0] / 257.0)) << 16 | uint32_t(std::lround(c[1] / 257.0)) << 8 |
           uint32_t(std::lround(c[2] / 257.0));
}

const TGrid Stored = {{"ABC", "DEF"}};

struct TFixture {
    TTempDir dir;
    TFixture() { WriteBytes(dir / "player", FakePlayer(300)); }
    std::set<std::string> Listing() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.insert(e.path().filename().string());
        return names;
    }
};

} // namespace

// Each kind, each way of carrying colours and turns. Tolerances, in 8-bit steps of any
// channel at a patch's centre: the album's JPEG (quality 92, no chroma subsampling) of
// a flat patch is within 1 of its source and the colour conversion within 1 more, so
// 2 for lossless sources; a JPEG source (quality 100, its colour halved in resolution)
// adds 1 more, and heif-enc's lossy coding of a flat patch up to 2.
TEST(PhotoKinds, EachKindGoesInWithItsColoursUprightAndOnBlack)
{
    TFixture f;
    const auto p3 = DisplayP3Profile();
    auto six = [](char l) { return Rgb8(Six(l)); };
    auto sixFromP3 = [](char l) { return P3AsSrgb(Rgb8(Six(l))); };
    // Half-transparent on the right: on black a colour shows at half its value.
    auto halfClear = [](char l) {
        auto c = Six(l);
        if (l == 'C' || l == 'F')
            c[3] = 32768;
        return c;
    };
    auto onBlack = [&](char l) {
        const auto c = halfClear(l);
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
            v = v << 8 | uint32_t(std::lround(c[size_t(i)] / 257.0 * c[3] / 65535.0));
        return v;
    };
    const TSamples plain = Paint(Stored, Six), clear = Paint(Stored, halfClear);
    WritePng(f.dir / "plain.png", plain, 3, 8);
    WritePng(f.dir / "p3.png", plain, 3, 8, p3);
    WritePng(f.dir / "deep-alpha.png", clear, 4, 16);
    WritePng(f.dir / "turned.png", plain, 3, 8, {}, 6);
    WriteTiff(f.dir / "deep.tif", plain, 3, 16, p3);
    WriteTiff(f.dir / "alpha.tif", clear, 4, 8, {}, 3);
    WriteBytes(f.dir / "p3.jpg", MakeJpeg(plain, p3));
    WriteBytes(f.dir / "p3-turned.jpg", MakeJpeg(plain, p3, 8));
    WriteBytes(f.dir / "exif.bin", ExifWithOrientation(6));
    ASSERT_TRUE(Encode(f.dir, {"cwebp", "-quiet", "-lossless", "-metadata", "icc", "p3.png", "-o", "p3.webp"}));
    ASSERT_TRUE(Encode(f.dir, {"cwebp", "-quiet", "-lossless", "-exact", "deep-alpha.png", "-o", "alpha.webp"}));
    ASSERT_TRUE(Encode(f.dir, {"webpmux", "-set", "exif", "exif.bin", "p3.webp", "-o", "p3-turned.webp"}));
    ASSERT_TRUE(Encode(f.dir, {"heif-enc", "-q", "95", "p3.png", "-o", "p3.heic"}));
    ASSERT_TRUE(Encode(f.dir, {"heif-enc", "-q", "95", "plain.png", "-o", "plain.heic"}));
    ASSERT_TRUE(Encode(f.dir, {"avifenc", "-l", "p3.png", "p3.avif"}));
    ASSERT_TRUE(Encode(f.dir, {"avifenc", "-l", "--irot", "1", "plain.png", "turned.avif"}));
    ASSERT_TRUE(Encode(f.dir, {"avifenc", "-l", "deep-alpha.png", "alpha.avif"}));

    const TGrid upright = Stored;
    const TGrid turnedRight = {{"DA", "EB", "FC"}}; // EXIF 6: a quarter turn clockwise
    const TGrid turnedLeft = {{"CF", "BE", "AD"}};  // EXIF 8, and AVIF's irot 1
    const TGrid halfTurn = {{"FED", "CBA"}};        // 3
    const struct {
        const char* file;
        TGrid shows;
        std::function<uint32_t(char)> colour;
        int tolerance;
    } cases[] = {
        {"plain.png", upright, six, 2},
        {"p3.png", upright, sixFromP3, 2},
        {"deep-alpha.png", upright, onBlack, 2},
        {"turned.png", turnedRight, six, 2},
        {"deep.tif", upright, sixFromP3, 2},
        {"alpha.tif", halfTurn, onBlack, 2},
        {"p3.jpg", upright, sixFromP3, 3},
        {"p3-turned.jpg", turnedLeft, sixFromP3, 3},
        {"p3.webp", upright, sixFromP3, 2},
        {"alpha.webp", upright, onBlack, 2},
        {"p3-turned.webp", turnedRight, sixFromP3, 2},
        {"plain.heic", upright, six, 4},
        {"p3.heic", upright, sixFromP3, 4},
        {"p3.avif", upright, sixFromP3, 2},
        {"turned.avif", turnedLeft, six, 2},
        {"alpha.avif", upright, onBlack, 2},
    };
    for (const auto& c : cases) {
        const TRun run = Create(f.dir, {c.file});
        ASSERT_EQ(run.result.status, 0) << c.file << ": " << run.result.err;
        ASSERT_EQ(run.photos.size(), 1u);
        ExpectGrid(DecodeStored(run.photos[0]), c.shows, c.colour, c.tolerance, c.file);
    }
}

// TIFF's other layouts, the files made by Debian's own tools: tiles (tiffcp -t, 32 x 32
// tiles over a 48 x 32 photo, so that the right ones reach past it), CMYK of 8 and 16
// bits (ImageMagick, whose inks give back the colours they were made from), a palette
// (which libtiff turns into RGBA), each turned by its Orientation tag (tiffset), 5 to 8
// lying on their side. Colours as in the test above: the six, or their P3 values in
// sRGB; CMYK of 8 bits loses up to one step more in its inks.
TEST(PhotoKinds, TiffTilesInksPalettesAndTurns)
{
    TFixture f;
    const TSamples plain = Paint(Stored, Six);
    WritePng(f.dir / "plain.png", plain, 3, 8);
    WriteTiff(f.dir / "deep.tif", plain, 3, 16, DisplayP3Profile());
    ASSERT_TRUE(Encode(f.dir, {"tiffcp", "-t", "-w", "32", "-l", "32", "deep.tif", "deep-tiled.tif"}));
    ASSERT_TRUE(Encode(f.dir, {"convert", "plain.png", "-colorspace", "CMYK", "-depth", "16", "cmyk16.tif"}));
    ASSERT_TRUE(Encode(f.dir, {"convert", "plain.png", "-colorspace", "CMYK", "-depth", "8", "cmyk8.tif"}));
    ASSERT_TRUE(Encode(f.dir, {"tiffcp", "-t", "-w", "32", "-l", "32", "cmyk16.tif", "cmyk16-tiled.tif"}));
    ASSERT_TRUE(Encode(f.dir, {"convert", "plain.png", "-type", "Palette", "palette.tif"}));
    // Copies with an Orientation tag: "NAME-N.tif" is NAME.tif turned as N says.
    auto turned = [&](const std::string& name, int orientation) {
        const std::string copy = name + "-" + std::to_string(orientation) + ".tif";
        std::filesystem::copy_file(f.dir / (name + ".tif"), f.dir / copy);
        EXPECT_TRUE(Encode(f.dir, {"tiffset", "-s", "274", std::to_string(orientation), copy})) << copy;
        return copy;
    };
    const TGrid upright = Stored;
    const std::map<int, TGrid> turns = {
        {3, {{"FED", "CBA"}}},
        {5, {{"AD", "BE", "CF"}}}, // mirrored along the diagonal from the top left
        {6, {{"DA", "EB", "FC"}}}, // a quarter turn clockwise
        {7, {{"FC", "EB", "DA"}}}, // mirrored along the other diagonal
        {8, {{"CF", "BE", "AD"}}}, // a quarter turn counterclockwise
    };
    auto six = [](char l) { return Rgb8(Six(l)); };
    auto sixFromP3 = [](char l) { return P3AsSrgb(Rgb8(Six(l))); };
    struct TCase {
        std::string file;
        TGrid shows;
        std::function<uint32_t(char)> colour;
        int tolerance;
    };
    std::vector<TCase> cases = {
        {"deep-tiled.tif", upright, sixFromP3, 2},
        {"cmyk16.tif", upright, six, 2},
        {"cmyk16-tiled.tif", upright, six, 2},
        {"cmyk8.tif", upright, six, 3},
        {"palette.tif", upright, six, 2},
    };
    for (const auto& [orientation, grid] : turns) {
        cases.push_back({turned("palette", orientation), grid, six, 2});
        cases.push_back({turned("deep-tiled", orientation), grid, sixFromP3, 2});
        cases.push_back({turned("cmyk16", orientation), grid, six, 2});
    }
    for (const TCase& c : cases) {
        const TRun run = Create(f.dir, {c.file});
        ASSERT_EQ(run.result.status, 0) << c.file << ": " << run.result.err;
        ASSERT_EQ(run.photos.size(), 1u);
        ExpectGrid(DecodeStored(run.photos[0]), c.shows, c.colour, c.tolerance, c.file);
    }
}

// A JPEG already in sRGB is stored as it is: no profile, any maker's sRGB profile, and
// within the photo size asked for. A P3 one is not (converted above).
TEST(PhotoKinds, SrgbJpegsAreStoredByteForByte)
{
    TFixture f;
    const TSamples plain = Paint(Stored, Six);
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
        std::vector<std::string> options;
        bool same;
    } cases[] = {
        {"none.jpg", MakeJpeg(plain), {}, true},
        {"srgb.jpg", MakeJpeg(plain, SrgbProfile()), {}, true},
        {"fits.jpg", MakeJpeg(plain, SrgbProfile()), {"--photo-size", "48x32"}, true},
        {"p3.jpg", MakeJpeg(plain, DisplayP3Profile()), {}, false},
        {"larger.jpg", MakeJpeg(plain), {"--photo-size", "24x24"}, false},
    };
    for (const auto& c : cases) {
        WriteBytes(f.dir / c.file, c.bytes);
        const TRun run = Create(f.dir, {c.file}, c.options);
        ASSERT_EQ(run.result.status, 0) << c.file << ": " << run.result.err;
        EXPECT_EQ(run.photos.at(0) == c.bytes, c.same) << c.file;
    }
}

// Larger photos are scaled down inside the size asked for, upright first, their shape
// kept; colours stay (patches of 16 become 8 at half size).
TEST(PhotoKinds, PhotoSizeScalesLargerPhotosDownUpright)
{
    TFixture f;
    const TSamples plain = Paint(Stored, Six); // 48 x 32
    WriteBytes(f.dir / "turned.jpg", MakeJpeg(plain, {}, 6));
    WritePng(f.dir / "wide.png", plain, 3, 8);
    const struct {
        const char* file;
        const char* size;
        int w, h;
        const char* topLeft; // the letter of the top left patch, looked at in its middle
    } cases[] = {
        {"wide.png", "24x100", 24, 16, "A"},  // width decides
        {"wide.png", "100x16", 24, 16, "A"},  // height decides
        {"wide.png", "48x32", 48, 32, "A"},   // fits: as it is
        {"turned.jpg", "16x24", 16, 24, "D"}, // upright it is 32 x 48
        {"turned.jpg", "3840x2160", 32, 48, "D"},
    };
    for (const auto& c : cases) {
        const TRun run = Create(f.dir, {c.file}, {"--photo-size", c.size});
        ASSERT_EQ(run.result.status, 0) << c.file << " " << c.size << ": " << run.result.err;
        const TBitmap b = DecodeStored(run.photos.at(0));
        EXPECT_EQ(b.Width, c.w) << c.file << " " << c.size;
        EXPECT_EQ(b.Height, c.h) << c.file << " " << c.size;
        // At half size a patch is one 8 x 8 block whose edge the filter blends with the
        // next patch; the coding of that edge ripples into its middle by up to 5 steps.
        const int32_t half = c.w / (c.w > c.h ? 6 : 4);
        EXPECT_LE(Distance(b.Pixel(half, half) & 0xFFFFFF, Rgb8(Six(c.topLeft[0]))), 6) << c.file << " " << c.size;
    }
    for (const char* bad : {"10x10", "1920", "x1080", "1920x-1", "big"}) {
        const TRun run = Create(f.dir, {"wide.png"}, {"--photo-size", bad});
        EXPECT_EQ(run.result.status, 2) << bad;
        EXPECT_NE(run.result.err.find("--photo-size"), std::string::npos) << run.result.err;
    }
}

// A damaged or unknown file is refused with its name and nothing is written.
TEST(PhotoKinds, DamagedOrUnknownFilesAreRefusedByName)
{
    TFixture f;
    const TSamples plain = Paint(Stored, Six);
    WritePng(f.dir / "good.png", plain, 4, 8);
    ASSERT_TRUE(Encode(f.dir, {"cwebp", "-quiet", "good.png", "-o", "good.webp"}));
    ASSERT_TRUE(Encode(f.dir, {"heif-enc", "good.png", "-o", "good.heic"}));
    ASSERT_TRUE(Encode(f.dir, {"avifenc", "good.png", "good.avif"}));
    WriteTiff(f.dir / "good.tif", plain, 3, 8);
    auto cut = [&](const std::string& from, const std::string& to, double keep) {
        auto b = ReadBytes(f.dir / from);
        b.resize(size_t(double(b.size()) * keep));
        WriteBytes(f.dir / to, b);
    };
    auto scramble = [&](const std::string& from, const std::string& to, size_t skip) {
        auto b = ReadBytes(f.dir / from);
        for (size_t i = skip; i < b.size(); ++i)
            b[i] = uint8_t(b[i] * 7 + 3);
        WriteBytes(f.dir / to, b);
    };
    cut("good.png", "cut.png", 0.6);
    cut("good.webp", "cut.webp", 0.5);
    cut("good.heic", "cut.heic", 0.5);
    cut("good.avif", "cut.avif", 0.6);
    cut("good.tif", "cut.tif", 0.3);
    scramble("good.heic", "scrambled.heic", 40);
    WriteBytes(f.dir / "anim.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'});
    // A PNG claiming 20000 x 10000 pixels: over the 120 megapixels, refused before decoding.
    {
        auto b = ReadBytes(f.dir / "good.png");
        const uint32_t w = 20000, h = 10000;
        for (int i = 0; i < 4; ++i)
            b[16 + size_t(i)] = uint8_t(w >> (24 - 8 * i)), b[20 + size_t(i)] = uint8_t(h >> (24 - 8 * i));
        const uLong crc = crc32(crc32(0, nullptr, 0), b.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            b[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        WriteBytes(f.dir / "huge.png", b);
    }
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"cut.png", "photo cut.png cannot be read as a PNG"},
        {"cut.webp", "photo cut.webp cannot be read as a WebP"},
        {"cut.heic", "photo cut.heic cannot be read as a HEIF"},
        {"cut.avif", "photo cut.avif cannot be read as a HEIF"},
        {"cut.tif", "photo cut.tif cannot be read as a TIFF"},
        {"scrambled.heic", "photo scrambled.heic cannot be read"},
        {"anim.gif", "photo anim.gif is not a photo"},
        {"huge.png", "photo huge.png is 20000 x 10000 pixels, more than the 120 megapixels"},
    };
    const auto before = f.Listing();
    for (const auto& c : cases) {
        const TRun run = Create(f.dir, {"good.png", c.file});
        EXPECT_EQ(run.result.status, 2) << c.file;
        EXPECT_NE(run.result.err.find(c.says), std::string::npos) << c.file << ": " << run.result.err;
        EXPECT_EQ(f.Listing(), before) << c.file;
    }
}

// The conversion itself, exactly: 16-bit samples are rounded (not cut) to 8 bits, and
// transparency goes on black in the photo's own values. Worked values: 0xFF00 is
// 254.0 steps of 257, so 254 where keeping the high byte gives 255; 386 is 1.502
// steps, so 2 (high byte: 1); 383 is 1.490, so 1.
TEST(SrgbConversion, SixteenBitsRoundAndTransparencyGoesOnBlack)
{
    const struct {
        std::vector<uint16_t> rgba; // one pixel, 16 bits
        bool premultiplied;
        uint32_t shows;
    } cases[] = {
        {{0xFF00, 386, 0xFFFF, 0xFFFF}, false, 0xFE02FF},
        {{0x7F7F, 0, 0x017F, 0xFFFF}, false, 0x7F0001},
        {{0xFFFF, 0x8080, 0x4040, 0x8080}, false, 0x804020}, // half: 255 * 0.502 = 128, 64, 32
        {{0x8080, 0x4040, 0x2020, 0x8080}, true, 0x804020},  // already multiplied
        {{0xFFFF, 0xFFFF, 0xFFFF, 0}, false, 0x000000},      // clear: black
    };
    for (const auto& c : cases) {
        TSourcePhoto p;
        p.Width = p.Height = 1;
        p.Channels = 4;
        p.Bits = 16;
        p.Premultiplied = c.premultiplied;
        p.Samples.resize(8);
        std::memcpy(p.Samples.data(), c.rgba.data(), 8);
        const TBitmap b = ToSrgb(p);
        EXPECT_EQ(b.Pixels.at(0), 0xFF000000u | c.shows) << std::hex << c.shows;
    }
}

// Which profiles count as sRGB already: any maker's sRGB (here Little CMS's own and
// one built from sRGB's primaries), not P3; unreadable or CMYK ones are left aside.
TEST(SrgbConversion, OnlyProfilesThatShowAsSrgbAreLeftAlone)
{
    const double srgbPrimaries[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    const auto rebuilt = testprofiles::WithSrgbCurve(srgbPrimaries);
    const cmsCIExyY white{0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma22 = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* flat[3] = {gamma22, gamma22, gamma22};
    const auto gamma22Srgb = testprofiles::Save(cmsCreateRGBProfile(&white, &primaries, flat));
    cmsFreeToneCurve(gamma22);
    const struct {
        const char* name;
        std::vector<uint8_t> icc;
        bool srgb;
    } cases[] = {
        {"none", {}, true},
        {"Little CMS sRGB", SrgbProfile(), true},
        {"rebuilt sRGB", rebuilt, true},
        {"sRGB primaries, gamma 2.2", gamma22Srgb, false},
        {"Display P3", DisplayP3Profile(), false},
        {"garbage", std::vector<uint8_t>(200, 7), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowsAsSrgb(c.icc), c.srgb) << c.name;
}
