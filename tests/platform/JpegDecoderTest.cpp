/*
 * Runs the JPEG decoder against photos built by a test encoder. It covers colour conversion for
 * RGB, grayscale and two CMYK kinds, reduced scales and header-only size reads, and fatal errors
 * on damaged or oversized headers. It also covers warnings on photos cut short, decodes abandoned
 * through TJpegAbandonScope, and decoding through a piece-by-piece byte reader. Sizes are faked by
 * patching the start-of-frame fields in place, and each failing case checks that the target bitmap
 * keeps its old contents.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "JpegDecoder.h"
#include "TestJpeg.h"

using testjpeg::TKind;

namespace {

// Returns one 8-bit channel of an ARGB pixel, e.g. 0xFFC86432 with shift 16 gives 0xC8 = 200.
int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const char* what)
{
    // Red, green and blue may each differ by the tolerance, but alpha must be exactly 0xFF.
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), tolerance) << what << " channel " << shift;
    EXPECT_EQ(actual >> 24, 0xFFu) << what << ": alpha";
}

// Finds the SOF0 marker's height/width fields so a test can make a header lie.
size_t SofSizeOffset(const std::vector<uint8_t>& jpeg)
{
    // The search starts at 2 to skip the start marker, and i + 9 keeps all four size bytes inside
    // the buffer. Both baseline (C0) and progressive (C2) frames match. Height follows at i + 5,
    // after the marker, the two length bytes and the precision byte.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    // A real offset is never 0, because the search starts at 2, so 0 can mean "not found".
    return 0;
}

} // namespace

TEST(JpegDecoder, EveryColourSpaceComesOutInItsColour)
{
    struct Case {
        TKind kind;
        uint32_t colour, expected;
        const char* name;
    } cases[] = {
        {TKind::Rgb, 0xFFC86432, 0xFFC86432, "rgb"},
        {TKind::Gray, 0xFF108010, 0xFF808080, "grayscale"},
        {TKind::CmykPlain, 0xFFC86432, 0xFFC86432, "plain cmyk"},
        {TKind::CmykAdobe, 0xFFC86432, 0xFFC86432, "adobe inverted cmyk"},
        {TKind::CmykAdobe, 0xFF000000, 0xFF000000, "adobe cmyk black"},
    };
    for (const auto& c : cases) {
        const auto jpeg = testjpeg::Encode(testjpeg::Solid(37, 21, c.colour), c.kind, 95);
        TBitmap b;
        DecodeJpeg(jpeg.data(), jpeg.size(), b);
        ASSERT_EQ(b.Width, 37) << c.name;
        ASSERT_EQ(b.Height, 21) << c.name;
        // A 3 by 3 grid that reaches the last column (36) and the last row (20) of the 37 by 21
        // photo.
        for (int y : {0, 10, 20})
            for (int x : {0, 18, 36})
                ExpectNear(b.Pixel(x, y), c.expected, 3, c.name);
    }
}

TEST(JpegDecoder, ReducedScalesAndHeaderOnlySize)
{
    const auto jpeg = testjpeg::Encode(testjpeg::Solid(101, 50, 0xFF3366CC));
    struct Case {
        int denom, w, h;
    } cases[] = {{1, 101, 50}, {2, 51, 25}, {4, 26, 13}, {8, 13, 7}};
    for (const auto& c : cases) {
        const TJpegSize size = ReadJpegSize(jpeg.data(), jpeg.size(), c.denom);
        EXPECT_EQ(size.Width, c.w) << c.denom;
        EXPECT_EQ(size.Height, c.h) << c.denom;
        TBitmap b;
        DecodeJpeg(jpeg.data(), jpeg.size(), b, c.denom);
        EXPECT_EQ(b.Width, c.w);
        EXPECT_EQ(b.Height, c.h);
        ExpectNear(b.Pixel(c.w / 2, c.h / 2), 0xFF3366CC, 3, "scaled");
    }
    TBitmap b;
    // A denominator of 3 is not one of 1, 2, 4 or 8, so the decode is refused.
    EXPECT_THROW(DecodeJpeg(jpeg.data(), jpeg.size(), b, 3), EJpegError);
}

TEST(JpegDecoder, FatalErrorsCarryTheDecodersMessageAndLeaveTheBitmapAlone)
{
    auto good = testjpeg::Encode(testjpeg::Solid(16, 16, 0xFF00FF00));
    auto huge = good;
    // huge and tooBig are copies of good, so this one offset serves both.
    const size_t sof = SofSizeOffset(huge);
    ASSERT_NE(sof, 0u);
    huge[sof] = 0xFD, huge[sof + 1] = 0xE8, huge[sof + 2] = 0xFD, huge[sof + 3] = 0xE8; // 65000 x 65000
    auto tooBig = good;
    tooBig[sof] = 0x1F, tooBig[sof + 1] = 0x40, tooBig[sof + 2] = 0x1F, tooBig[sof + 3] = 0x40; // 8000 x 8000
    // A progressive photo also spends a bit on each block's first DC value at least.
    auto progressiveTooBig = testjpeg::Encode(testjpeg::Solid(16, 16, 0xFF00FF00), TKind::Rgb, 90, true);
    const size_t psof = SofSizeOffset(progressiveTooBig);
    ASSERT_NE(psof, 0u);
    progressiveTooBig[psof] = 0x2A, progressiveTooBig[psof + 1] = 0xF8; // 11000 x 11000
    progressiveTooBig[psof + 2] = 0x2A, progressiveTooBig[psof + 3] = 0xF8;
    const std::vector<uint8_t> random = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    // The start marker followed by a lone 0xFF; like the garbage case, its error begins with the
    // decoder's "JPEG: " prefix.
    const std::vector<uint8_t> soiOnly = {0xFF, 0xD8, 0xFF};
    std::vector<uint8_t> garbageAfterSoi = {0xFF, 0xD8, 0xFF, 0x01, 0x55, 0x66, 0x77, 0x88, 0x99};
    struct Case {
        const std::vector<uint8_t>* data;
        const char* expected;
    } cases[] = {
        {&random, "Not a JPEG file"},
        {&soiOnly, "JPEG: "},
        {&garbageAfterSoi, "JPEG: "},
        {&huge, "megapixels"},
        {&tooBig, "holds only"},
        {&progressiveTooBig, "holds only"},
    };
    for (const auto& c : cases) {
        // The bitmap is preset to a 2 by 2 marker, so the checks below prove that a failed decode
        // leaves it untouched.
        TBitmap b = testjpeg::Solid(2, 2, 0xFF123456);
        try {
            DecodeJpeg(c.data->data(), c.data->size(), b);
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const EJpegError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(b.Width, 2);
        EXPECT_EQ(b.Pixel(1, 1), 0xFF123456u);
        // The header-only size read must fail on every one of these cases too.
        EXPECT_THROW(ReadJpegSize(c.data->data(), c.data->size()), EJpegError);
    }
    TBitmap b;
    // A null buffer of length 0 gives an EJpegError.
    EXPECT_THROW(DecodeJpeg(nullptr, 0, b), EJpegError);
}

TEST(JpegDecoder, ACutShortPhotoIsAWarningAndDecodesWhole)
{
    for (bool progressive : {false, true}) {
        // Noise makes the scan data the bulk of the file, so the cut falls inside it.
        TBitmap noisy = testjpeg::Solid(64, 256, 0xFFFF0000);
        uint32_t seed = 1;
        // Only rows 128 to 255 get noise; the top half stays solid red. The >> 8 keeps 24 bits of
        // colour, and alpha is forced to 0xFF.
        for (int y = 128; y < 256; ++y)
            for (int x = 0; x < 64; ++x)
                noisy.Scanline(y)[x] = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
        const auto jpeg = testjpeg::Encode(noisy, TKind::Rgb, 90, progressive);
        // Keeps the first two thirds, e.g. 3000 bytes become 2000.
        const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
        TBitmap b;
        ASSERT_NO_THROW(DecodeJpeg(cut.data(), cut.size(), b)) << progressive;
        EXPECT_EQ(b.Width, 64);
        EXPECT_EQ(b.Height, 256);
        if (!progressive)
            ExpectNear(b.Pixel(10, 0), 0xFFFF0000, 3, "decoded part");
    }
}

// A thread asked to stop gives up a decode part-way, in the input passes of a
// progressive photo as in the rows of a baseline one, and the next decode on the thread
// runs whole once the scope is gone.
TEST(JpegDecoder, DecodeIsAbandonedPartWayWhenItsThreadIsAskedToStop)
{
    const TBitmap photo = testjpeg::Solid(256, 512, 0xFF3366CCu);
    for (const bool progressive : {false, true}) {
        const std::vector<uint8_t> jpeg = testjpeg::Encode(photo, testjpeg::TKind::Rgb, 90, progressive);
        // looks counts the calls to the abandon check, which answers true on its fourth call. The
        // test expects exactly 4, so the decode stops at the first true.
        int looks = 0;
        int32_t rows = 0;
        std::vector<uint32_t> pixels;
        {
            TJpegAbandonScope scope([&] { return ++looks > 3; });
            EXPECT_THROW(DecodeJpeg(
                             jpeg.data(), jpeg.size(),
                             [&](int32_t w, int32_t h) {
                                 // Receives the output size and returns storage for w * h pixels;
                                 // the size_t casts keep the product from overflowing int.
                                 pixels.resize(size_t(w) * size_t(h));
                                 return pixels.data();
                             }, 1,
                             [&](int32_t done) { rows = done; }),
                         EJpegCancelled)
                << progressive;
        }
        EXPECT_EQ(looks, 4) << progressive;
        // The progress callback reports the rows finished so far, and fewer than all 512 must have
        // been reached.
        EXPECT_LT(rows, 512) << progressive;
        TBitmap whole;
        // Runs after the scope has ended, on the same thread, and must produce all 512 rows.
        DecodeJpeg(jpeg.data(), jpeg.size(), whole);
        EXPECT_EQ(whole.Height, 512);
    }
}

// A photo whose bytes are read piece by piece (as from the album file) decodes exactly as
// from memory: in order, never past its end, through large segments the decoder skips
// unread, and a photo cut short still decodes whole. A read that fails ends the decode
// with the reader's own exception.
TEST(JpegDecoder, BytesReadPieceByPieceDecodeAsFromMemory)
{
    TBitmap noisy = testjpeg::Solid(512, 512, 0xFF336699);
    uint32_t seed = 7;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            noisy.Scanline(y)[x] = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
    for (const bool progressive : {false, true}) {
        std::vector<uint8_t> jpeg = testjpeg::Encode(noisy, TKind::Rgb, 95, progressive);
        // Two segments of 64 KB that no decoder reads, right after the start marker.
        std::vector<uint8_t> skipped(2 * (2 + 65535));
        for (size_t at = 0; at < skipped.size(); at += 2 + 65535) {
            skipped[at] = 0xFF;
            skipped[at + 1] = 0xEF; // APP15
            skipped[at + 2] = 0xFF;
            skipped[at + 3] = 0xFF; // length 65535, the length field included
        }
        jpeg.insert(jpeg.begin() + 2, skipped.begin(), skipped.end());
        // 4 * 64 KB is 262144 bytes.
        ASSERT_GT(jpeg.size(), size_t(4 * 64 * 1024)) << "the photo must span several pieces";

        // Decodes the whole file and a copy cut to two thirds of it.
        for (const size_t size : {jpeg.size(), jpeg.size() * 2 / 3}) {
            TBitmap fromMemory, fromPieces;
            DecodeJpeg(jpeg.data(), size, fromMemory);
            uint64_t next = 0;
            bool inOrder = true;
            const TJpegBytes pieces(size, [&](uint64_t offset, uint8_t* buffer, size_t n) {
                // Each read must start at or after the end of the one before it and must not reach
                // past size.
                inOrder = inOrder && offset >= next && offset + n <= size;
                next = offset + n;
                std::copy_n(jpeg.data() + offset, n, buffer);
            });
            DecodeJpeg(pieces, fromPieces);
            EXPECT_TRUE(inOrder) << progressive << " " << size;
            EXPECT_EQ(fromPieces.Width, 512);
            // Reading piece by piece must give the same pixels as decoding from memory.
            EXPECT_EQ(fromPieces.Pixels, fromMemory.Pixels) << progressive << " " << size;
            EXPECT_EQ(ReadJpegSize(pieces).Progressive, progressive);
        }

        struct EDiskGone : std::runtime_error {
            using std::runtime_error::runtime_error;
        };
        const TJpegBytes failing(jpeg.size(), [&](uint64_t offset, uint8_t* buffer, size_t n) {
            // Reads pass until their offset exceeds 200000, which is past both inserted segments
            // (they end at byte 131076).
            if (offset > 200000)
                throw EDiskGone("the album's disk is gone");
            std::copy_n(jpeg.data() + offset, n, buffer);
        });
        TBitmap untouched = testjpeg::Solid(2, 2, 0xFF112233);
        // The reader's own exception type comes out, not EJpegError, and the bitmap keeps its 2 by
        // 2 contents.
        EXPECT_THROW(DecodeJpeg(failing, untouched), EDiskGone) << progressive;
        EXPECT_EQ(untouched.Width, 2);
    }
}
