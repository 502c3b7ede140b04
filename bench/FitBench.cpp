// Decode + fit of a 12-megapixel photo against the decode alone, the floor that no
// fit can go below, with the fastest stretch kernel beside the plain one (what runs
// without AVX2 and in WebAssembly). Prints the medians and the ratios to the floor.
// Usage: fit_bench [ROUNDS [THREADS]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "BenchStats.h"

#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "JpegPicture.h"
#include "CameraPicture.h"
#include "ProcessorHasAvx2.h"
#include "TestJpeg.h"

namespace {

// A camera-like 4000 x 3000 picture: smooth gradients, shapes and a little sensor noise,
// encoded at quality 90, baseline.
const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> jpeg = [] {
        const TBitmap b = CameraLike(4000, 3000);
        return testjpeg::Encode(b, testjpeg::TKind::Rgb, 90, false);
    }();
    return jpeg;
}

} // namespace

// The measurements take turns, round after round, so a busy machine slows them
// alike and the ratios stay fair.
int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    if (argc > 2)
        SetStretchThreads(std::atoi(argv[2]));
    const auto& jpeg = Photo();
    // The floor decodes into the same kind of buffer as the fit (huge pages where the
    // system gives them), so the comparison is of the work alone.
    TBitmap32 floorBuffer;
    floorBuffer.Resize(4000, 3000);
    TColor32* pixels = floorBuffer.Bits();
    TBitmap hd, uhd;
    hd.SetSize(1920, 1080);
    uhd.SetSize(3840, 2160);
    auto decode = [&] { DecodeJpeg(jpeg.data(), jpeg.size(), [&](int32_t, int32_t) { return pixels; }); };
    auto fitInto = [&](TBitmap& frame) { FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), frame); };
    // Each kernel's fits, HD then UHD.
    const TStretchKernel kernels[] = {TStretchKernel::Avx2Runs, TStretchKernel::Plain16};
    constexpr size_t nKernels = std::size(kernels);
    struct TSamples {
        std::vector<double> wall, cpu;
    };
    TSamples floorSamples, fits[nKernels][2];
    auto measure = [](auto&& fn, TSamples& s) {
        const double t0 = Now(), c0 = CpuNow();
        fn();
        s.wall.push_back(Now() - t0);
        s.cpu.push_back(CpuNow() - c0);
    };
    decode(); // warm up caches and buffers
    for (TStretchKernel k : kernels) {
        SetFastestStretchKernel(k);
        fitInto(hd), fitInto(uhd);
    }
    for (int r = 0; r < rounds; ++r) {
        measure(decode, floorSamples);
        for (size_t k = 0; k < nKernels; ++k) {
            SetFastestStretchKernel(kernels[k]);
            measure([&] { fitInto(hd); }, fits[k][0]);
            measure([&] { fitInto(uhd); }, fits[k][1]);
        }
    }
    const double floor = Median(floorSamples.wall);
    std::printf("4000 x 3000 baseline JPEG (quality 90, %zu bytes), %d rounds, %d stretch threads%s\n", jpeg.size(),
                rounds, StretchThreads(),
                ProcessorHasAvx2() ? "" : " (no AVX2 here: every kernel runs plain16)");
    std::printf("median decode alone (floor): %7.2f ms (CPU %7.2f ms)\n", floor, Median(floorSamples.cpu));
    std::printf("median decode + fit to   ");
    for (TStretchKernel k : kernels)
        std::printf("  %-37.*s", int(StretchKernelName(k).size()), StretchKernelName(k).data());
    std::printf("\n");
    const char* sizes[] = {"1920x1080", "3840x2160"};
    for (size_t size = 0; size < 2; ++size) {
        std::printf("                %s", sizes[size]);
        for (size_t k = 0; k < nKernels; ++k) {
            const double m = Median(fits[k][size].wall);
            std::printf("  %7.2f ms = %.3f x (CPU %7.2f ms)", m, m / floor, Median(fits[k][size].cpu));
        }
        std::printf("\n");
    }
    return 0;
}
