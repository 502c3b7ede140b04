// Decode + fit of a 12-megapixel photo against the decode alone, the floor that no
// fit can go below. Prints the medians and the ratio to the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "JpegPicture.h"
#include "TestJpeg.h"

namespace {

// A camera-like 4000 x 3000 picture: smooth gradients, shapes and a little sensor noise,
// encoded at quality 90, baseline.
const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> jpeg = [] {
        TBitmap b;
        b.SetSize(4000, 3000);
        uint32_t seed = 7;
        for (int32_t y = 0; y < b.Height; ++y) {
            uint32_t* row = b.Scanline(y);
            for (int32_t x = 0; x < b.Width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                const double fx = x / 4000.0, fy = y / 3000.0;
                int r = int(120 + 100 * std::sin(fx * 9 + fy * 3)) + noise;
                int g = int(110 + 90 * std::cos(fy * 7 - fx * 2)) + noise;
                int bl = int(100 + 80 * std::sin((fx + fy) * 5)) + noise;
                if (((x / 250) + (y / 250)) % 3 == 0)
                    r = 255 - r, g = (g * 3) / 4;
                auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
                row[x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(bl);
            }
        }
        return testjpeg::Encode(b, testjpeg::TKind::Rgb, 90, false);
    }();
    return jpeg;
}

void DecodeFloor(benchmark::State& state)
{
    const auto& jpeg = Photo();
    std::vector<uint32_t> pixels(size_t(4000) * 3000);
    for (auto _ : state)
        DecodeJpeg(jpeg.data(), jpeg.size(), [&](int32_t, int32_t) { return pixels.data(); });
}

void DecodeFit(benchmark::State& state)
{
    const auto& jpeg = Photo();
    TBitmap target;
    target.SetSize(int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state)
        FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), target);
}

BENCHMARK(DecodeFloor)->Name("decode_4000x3000")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(11)->ReportAggregatesOnly(true);
BENCHMARK(DecodeFit)->Name("decode_fit_1920x1080")->Args({1920, 1080})->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(11)->ReportAggregatesOnly(true);
BENCHMARK(DecodeFit)->Name("decode_fit_3840x2160")->Args({3840, 2160})->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(11)->ReportAggregatesOnly(true);

// Keeps the medians so the ratios can be printed after the table.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Photo(); // encode once, outside the timings
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.medians.find("decode_4000x3000");
    if (floor == reporter.medians.end())
        return 0;
    std::printf("\nmedian decode (floor): %.2f ms\n", floor->second);
    for (const char* name : {"decode_fit_1920x1080", "decode_fit_3840x2160"}) {
        const auto it = reporter.medians.find(name);
        if (it != reporter.medians.end())
            std::printf("median %s: %.2f ms = %.3f x the floor\n", name, it->second, it->second / floor->second);
    }
    return 0;
}
