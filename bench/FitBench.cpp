// Decode + fit of a 12-megapixel photo against the decode alone, the floor that no
// fit can go below. Prints the medians and the ratio to the floor. Usage: fit_bench [ROUNDS [THREADS]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BenchStats.h"

#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "JpegPicture.h"
#include "CameraPicture.h"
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

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of the whole process (all threads): what the work costs, load or not.
double CpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}


} // namespace

// The three measurements take turns, round after round, so a busy machine slows them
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
    auto fitHd = [&] { FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), hd); };
    auto fitUhd = [&] { FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), uhd); };
    decode(), fitHd(), fitUhd(); // warm up caches and buffers
    std::vector<double> tDecode, tHd, tUhd, cDecode, cHd, cUhd;
    auto measure = [](auto& fn, std::vector<double>& wall, std::vector<double>& cpu) {
        const double t0 = Now(), c0 = CpuNow();
        fn();
        wall.push_back(Now() - t0);
        cpu.push_back(CpuNow() - c0);
    };
    for (int r = 0; r < rounds; ++r) {
        measure(decode, tDecode, cDecode);
        measure(fitHd, tHd, cHd);
        measure(fitUhd, tUhd, cUhd);
    }
    const double floor = Median(tDecode), mHd = Median(tHd), mUhd = Median(tUhd);
    std::printf("4000 x 3000 baseline JPEG (quality 90, %zu bytes), %d rounds, %d stretch threads\n", jpeg.size(),
                rounds, StretchThreads());
    std::printf("median decode alone (floor):       %7.2f ms            (CPU %6.2f ms)\n", floor, Median(cDecode));
    std::printf("median decode + fit to 1920x1080:  %7.2f ms = %.3f x  (CPU %6.2f ms)\n", mHd, mHd / floor,
                Median(cHd));
    std::printf("median decode + fit to 3840x2160:  %7.2f ms = %.3f x  (CPU %6.2f ms)\n", mUhd, mUhd / floor,
                Median(cUhd));
    return 0;
}
