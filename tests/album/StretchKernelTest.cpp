// Each resampling kernel against the plain formulas, over stretches that the full-frame
// fit never makes (clips, source rectangles inside a bigger picture, destinations past
// the edge) as well as the ones it does. The same geometry is drawn with every kernel in
// turn, so each is also compared with the others pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FitReference.h"
#include "ProcessorHasAvx2.h"
#include "StretchJob.h"
#include "TBitmap32.h"

namespace {

// Read before any test sets a kernel: what the environment asked for.
const TStretchKernel g_atStart = FastestStretchKernel();

std::vector<uint32_t> Noise(int32_t w, int32_t h, uint32_t seed)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (auto& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed ^ (seed >> 13); // alpha varies too: every byte is a channel
    }
    return pixels;
}

void Fill(TBitmap32& b, int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    b.Resize(w, h);
    std::copy(pixels.begin(), pixels.end(), b.Bits());
}

// Restores the kernel and thread count a test found.
struct TKernelScope {
    TStretchKernel kernel = FastestStretchKernel();
    int threads = StretchThreads();
    ~TKernelScope()
    {
        SetFastestStretchKernel(kernel);
        SetStretchThreads(threads);
    }
};

} // namespace

TEST(StretchKernel, EveryKernelGivesThePlainFormulasInsideTheClipAndNothingOutside)
{
    const TKernelScope scope;
    struct Case {
        const char* what;
        int32_t sw, sh;   // source picture
        TRect source;     // the part of it stretched
        int32_t dw, dh;   // destination picture
        TRect dest, clip; // clip: before it is cut to the picture and the destination
        bool resample;    // the tent resampling (else block copy or enlargement)
    } cases[] = {
        {"reduce", 400, 300, Rect(0, 0, 400, 300), 160, 90, Rect(0, 0, 160, 90), Rect(0, 0, 160, 90), true},
        {"reduce, clipped", 400, 300, Rect(0, 0, 400, 300), 160, 120, Rect(0, 0, 160, 120), Rect(37, 11, 121, 95),
         true},
        {"reduce a source rectangle", 300, 200, Rect(41, 17, 291, 183), 120, 90, Rect(3, 5, 103, 75),
         Rect(0, 0, 120, 90), true},
        {"both", 300, 200, Rect(41, 17, 291, 183), 120, 90, Rect(3, 5, 103, 75), Rect(20, 9, 77, 60), true},
        {"odd sizes", 1203, 901, Rect(0, 0, 1203, 901), 640, 360, Rect(0, 0, 640, 360), Rect(1, 3, 639, 357), true},
        {"odd sizes, odd clip", 517, 389, Rect(0, 0, 517, 389), 333, 97, Rect(0, 0, 333, 97), Rect(111, 1, 222, 96),
         true},
        {"enlarge across, reduce down", 333, 970, Rect(0, 0, 333, 970), 1000, 768, Rect(0, 0, 1000, 768),
         Rect(500, 100, 1000, 400), true},
        {"long runs (60 to 1)", 3000, 7, Rect(0, 0, 3000, 7), 50, 50, Rect(0, 0, 50, 50), Rect(0, 0, 50, 50), true},
        {"long runs, clipped", 3000, 40, Rect(0, 0, 3000, 40), 50, 50, Rect(0, 0, 50, 50), Rect(13, 2, 31, 45), true},
        {"one source column", 1, 300, Rect(0, 0, 1, 300), 40, 30, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), true},
        {"one source column inside a picture", 9, 300, Rect(5, 0, 6, 300), 40, 30, Rect(0, 0, 40, 30),
         Rect(3, 0, 40, 30), true},
        {"one source row inside a picture", 300, 9, Rect(0, 4, 300, 5), 30, 40, Rect(0, 0, 30, 40),
         Rect(0, 2, 30, 39), true},
        {"one destination column", 200, 9, Rect(0, 0, 200, 9), 3, 3, Rect(1, 0, 2, 3), Rect(0, 0, 3, 3), true},
        {"one destination pixel", 77, 51, Rect(10, 10, 60, 40), 1, 1, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), true},
        {"tall sliver", 9, 200, Rect(0, 0, 9, 200), 64, 48, Rect(28, 0, 36, 48), Rect(0, 0, 64, 48), true},
        {"destination past every edge", 400, 300, Rect(0, 0, 400, 300), 150, 100, Rect(-20, -10, 180, 140),
         Rect(-5, -5, 200, 200), true},
        {"destination past the edge, clipped", 640, 480, Rect(0, 0, 640, 480), 150, 100,
         Rect(-20, -10, 180, 140), Rect(7, 13, 140, 90), true},
        {"enlarge a source rectangle, clipped", 40, 30, Rect(3, 4, 23, 19), 97, 61, Rect(0, 0, 97, 61),
         Rect(10, 7, 80, 50), false},
        {"block copy of a source rectangle, clipped", 50, 40, Rect(7, 9, 37, 29), 60, 50, Rect(11, 13, 41, 33),
         Rect(15, 10, 60, 30), false},
    };
    for (const Case& c : cases) {
        const auto srcPixels = Noise(c.sw, c.sh, uint32_t(c.sw * 31 + c.dw));
        TBitmap32 source;
        Fill(source, c.sw, c.sh, srcPixels);
        const uint32_t junk = 0x5A3C961Eu;
        std::vector<uint32_t> expected(size_t(c.dw) * size_t(c.dh), junk);
        const TRect clip = Intersect(Intersect(c.clip, Rect(0, 0, c.dw, c.dh)), c.dest);
        reference::StretchRect(expected, c.dw, srcPixels, c.sw, c.dest, clip, c.source);
        // Kernels inner: the same geometry right after another kernel finds the plan kept
        // for that kernel, which must not be taken.
        for (int threads : {1, 3})
            for (TStretchKernel kernel : AllStretchKernels) {
                SetStretchThreads(threads);
                SetFastestStretchKernel(kernel);
                const std::string what = std::string(c.what) + ", " + std::string(StretchKernelName(kernel)) +
                                         ", threads " + std::to_string(threads);
                TBitmap32 target;
                Fill(target, c.dw, c.dh, std::vector<uint32_t>(expected.size(), junk));
                TRect drawn;
                const auto job = MakeStretchJob(target, c.dest, c.clip, source, c.source, &drawn);
                ASSERT_TRUE(job) << what;
                EXPECT_EQ(drawn, clip) << what;
                if (c.resample) {
                    const bool avx2 = kernel <= TStretchKernel::Avx2Flat;
                    EXPECT_EQ(job->Kernel(), avx2 && !ProcessorHasAvx2() ? TStretchKernel::Plain16 : kernel) << what;
                } else {
                    EXPECT_EQ(job->Kernel(), std::nullopt) << what;
                }
                RunStretchJob(*job);
                size_t mismatches = 0, first = 0;
                for (size_t i = 0; i < expected.size(); ++i)
                    if (target.Bits()[i] != expected[i] && mismatches++ == 0)
                        first = i;
                EXPECT_EQ(mismatches, 0u) << what << ": first at x=" << first % size_t(c.dw)
                                          << " y=" << first / size_t(c.dw);
            }
    }
}

// The ctest runs of the fit suite pick their kernel this way; a setting that were not
// taken would run the default kernel under every name.
TEST(StretchKernel, StartsAsTheEnvironmentSays)
{
    const char* env = std::getenv("QUILLANE_SIMD");
    const std::string asked = env ? env : "";
    const std::string expected = asked.empty() || asked == "on" ? "avx2-runs" : asked == "off" ? "plain16" : asked;
    EXPECT_EQ(StretchKernelName(g_atStart), expected);
}

TEST(StretchKernel, NamesAreReadBack)
{
    struct Case {
        const char* text;
        std::optional<TStretchKernel> kernel;
    } cases[] = {
        {"on", TStretchKernel::Avx2Runs},      {"off", TStretchKernel::Plain16},
        {"avx2-runs", TStretchKernel::Avx2Runs}, {"avx2-flat", TStretchKernel::Avx2Flat},
        {"plain16", TStretchKernel::Plain16},  {"plain32", TStretchKernel::Plain32},
        {"", std::nullopt},                    {"OFF", std::nullopt},
        {"plain", std::nullopt},               {"avx2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseStretchKernel(c.text), c.kernel) << '"' << c.text << '"';
}
