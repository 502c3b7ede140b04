// Whole frames drawn by the engine on small screens, checked pixel by pixel, and a
// seeded checksum over many frames of every transition.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "uEffect.h"

namespace {

uint32_t PixelA(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 7 + y * 131) % 0xFFFFu; }
uint32_t PixelB(int32_t x, int32_t y) { return 0xFF800000u | uint32_t(x) << 8 | uint32_t(y); }

TBitmap Pattern(int32_t w, int32_t h, uint32_t (*pixel)(int32_t, int32_t))
{
    TBitmap b;
    b.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.Scanline(y)[x] = pixel(x, y);
    return b;
}

// A screen showing A and an engine holding B.
struct TStage {
    TCanvas canvas;
    TEffect effect;
    TStage(int32_t w, int32_t h) : canvas(w, h), effect(canvas, w, h)
    {
        canvas.Image() = Pattern(w, h, PixelA);
        const TBitmap b = Pattern(w, h, PixelB);
        effect.SetPicture(&b);
    }
    // 'A', 'B' or '?' per pixel.
    char At(int32_t x, int32_t y) const
    {
        const uint32_t v = canvas.Image().Pixel(x, y);
        return v == PixelA(x, y) ? 'A' : v == PixelB(x, y) ? 'B' : '?';
    }
    void ExpectEvery(char (*want)(int32_t x, int32_t y, int32_t w, int32_t h), const std::string& what) const
    {
        const TBitmap& img = canvas.Image();
        for (int32_t y = 0; y < img.Height; ++y)
            for (int32_t x = 0; x < img.Width; ++x)
                if (At(x, y) != want(x, y, img.Width, img.Height)) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << At(x, y) << " not "
                                  << want(x, y, img.Width, img.Height);
                    return;
                }
    }
};

} // namespace

TEST(Frame, FullProgressShowsThePictureAndUnknownIdsDrawNothing)
{
    for (const auto& [w, h] : {std::pair{37, 23}, {23, 37}}) {
        for (int id = 0; id <= 255; ++id) {
            for (int p : {0, 50, 100}) {
                TStage stage(w, h);
                stage.effect.EffectType = uint8_t(id);
                stage.effect.Generator().SetSeed(uint32_t(id * 1000 + p));
                stage.effect.RenderFrameAt(p);
                const bool known = id >= 1 && id <= 35;
                if (known && p == 100)
                    stage.ExpectEvery([](int32_t, int32_t, int32_t, int32_t) { return 'B'; },
                                      "id " + std::to_string(id) + " at 100");
                else if (!known)
                    stage.ExpectEvery([](int32_t, int32_t, int32_t, int32_t) { return 'A'; },
                                      "id " + std::to_string(id) + " at " + std::to_string(p));
            }
        }
    }
}

TEST(Frame, AtZeroOnlyTheEarlyPiecesAreDrawn)
{
    struct Case {
        int id;
        char (*want)(int32_t, int32_t, int32_t, int32_t);
    };
    const auto nothing = [](int32_t, int32_t, int32_t, int32_t) { return 'A'; };
    const Case cases[] = {
        {1, nothing},
        {5, nothing},
        {8, nothing},
        {9, nothing},
        {12, nothing},
        {35, nothing},
        {2, [](int32_t x, int32_t, int32_t, int32_t) { return x == 0 ? 'B' : 'A'; }},
        {10,
         [](int32_t x, int32_t y, int32_t w, int32_t h) {
             const bool corner = (x == 0 && y == 0) || (x == 0 && y == h - 1) || (x == w - 1 && y == h - 1);
             return corner ? 'B' : 'A';
         }},
    };
    for (const Case& c : cases) {
        TStage stage(40, 30);
        stage.effect.EffectType = uint8_t(c.id);
        stage.effect.RenderFrameAt(0);
        stage.ExpectEvery(c.want, "id " + std::to_string(c.id));
    }
    // Id 11: a column at the left edge from the top-left quadrant (picture column 20)
    // and a row at the top from the top-right quadrant (picture row 15).
    TStage stage(40, 30);
    stage.effect.EffectType = 11;
    stage.effect.RenderFrameAt(0);
    const TBitmap& img = stage.canvas.Image();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint32_t want = PixelA(x, y);
            if (y == 0 && x >= 19)
                want = PixelB(x, 15);
            else if (x == 0 && y <= 15)
                want = PixelB(20, y);
            ASSERT_EQ(img.Pixel(x, y), want) << x << "," << y;
        }
}

TEST(Frame, FoldBandShowsTheStripBeyondTurnedOver)
{
    // Id 3 at p = 50 on 40 x 30: pw = 20, fold = 4; the strip 24..27 is mirrored onto
    // 19..24 (one pixel beyond the band on each side), then 0..19 is uncovered in place.
    TStage stage(40, 30);
    stage.effect.EffectType = 3;
    stage.effect.RenderFrameAt(50);
    const int32_t from[] = {26, 26, 25, 24, 24};
    const TBitmap& img = stage.canvas.Image();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t want = x < 20 ? PixelB(x, y) : x <= 24 ? PixelB(from[x - 20], y) : PixelA(x, y);
            ASSERT_EQ(img.Pixel(x, y), want) << x << "," << y;
        }
    // Id 7 at p = 90 on 40 x 30: ph = 27, fold = h(3) = 1; picture row 1 is stretched over rows
    // 1..3 turned over, then rows 3..29 uncovered.
    TStage up(40, 30);
    up.effect.EffectType = 7;
    up.effect.RenderFrameAt(90);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t want = y == 0 ? PixelA(x, y) : y < 3 ? PixelB(x, 1) : PixelB(x, y);
            ASSERT_EQ(up.canvas.Image().Pixel(x, y), want) << x << "," << y;
        }
}

namespace {

uint64_t Fnv(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

} // namespace

// Guards the drawing of every transition against unintended change while the copies
// and regions are tuned for speed. On a mismatch it prints every case with its own
// checksum; diff that list against one printed by a known-good build to find the
// frames that changed, and replay one with
//   quillane-album frame --id I --progress P --size WxH --seed S ...
TEST(Frame, SeededChecksumOverEveryTransition)
{
    const uint64_t stored = 0x656b960c79d96fc1ull;
    const std::pair<int32_t, int32_t> sizes[] = {{64, 48}, {37, 53}, {160, 90}};
    const int progresses[] = {0, 4, 28, 48, 52, 76, 96, 100};
    const uint32_t seeds[] = {1u, 0xDEADBEEFu};
    uint64_t all = 14695981039346656037ull;
    std::ostringstream cases;
    for (int id = 1; id <= 35; ++id)
        for (const auto& [w, h] : sizes)
            for (int p : progresses)
                for (uint32_t seed : seeds) {
                    TStage stage(w, h);
                    stage.effect.EffectType = uint8_t(id);
                    stage.effect.Generator().SetSeed(seed);
                    stage.effect.RenderFrameAt(p);
                    const auto& px = stage.canvas.Image().Pixels;
                    uint64_t one = Fnv(14695981039346656037ull, px.data(), px.size() * sizeof(uint32_t));
                    const uint32_t after = stage.effect.Generator().Seed(); // the draws count too
                    one = Fnv(one, &after, sizeof after);
                    all = Fnv(all, &one, sizeof one);
                    char line[128];
                    std::snprintf(line, sizeof line, "--id %d --progress %d --size %dx%d --seed %u  %016llx\n", id,
                                  p, w, h, seed, static_cast<unsigned long long>(one));
                    cases << line;
                }
    EXPECT_EQ(all, stored) << "frames differ from the stored checksum (got 0x" << std::hex << all
                           << "); the cases:\n"
                           << cases.str();
}
