// PageDown to the new photo painted, with the real browser: the step (decode + fit,
// or taking the prepared frame) and the copy into the window's canvas. Photos of 12
// and 24 megapixels on a 1920x1080 screen, with the next photo prepared and without,
// taking turns round after round. Prints medians. Usage: page_down_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "BenchStats.h"

#include "AlbumTestUtil.h"
#include "AlbumWriter.h"
#include "Canvas.h"
#include "TestJpeg.h"
#include "uBrowser.h"

namespace {

std::vector<uint8_t> CameraLike(int32_t w, int32_t h, int seed)
{
    TBitmap b;
    b.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        for (int32_t x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
            row[x] = 0xFF000000u | c(120 + 100 * std::sin(fx * 9 + fy * 3 + seed)) << 16 |
                     c(110 + 90 * std::cos(fy * 7 - fx * 2)) << 8 | c(100 + 80 * std::sin((fx + fy) * 5));
        }
    }
    return testjpeg::Encode(b, testjpeg::TKind::Rgb, 90);
}


} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::printf("PageDown to painted on 1920x1080, %d rounds (median ms)\n", rounds);
    for (auto [w, h, name] : {std::tuple{4000, 3000, "12 MP"}, std::tuple{6000, 4000, "24 MP"}}) {
        TTempDir dir;
        TAlbumParts parts;
        parts.Program = FakeProgram();
        for (int i = 0; i < 3; ++i)
            parts.Photos.push_back(CameraLike(w, h, i));
        parts.Header = MakeHeader(1500, {}, poForward, poForward, "");
        const std::string path = dir / "bench.exe";
        WriteBytes(path, BuildAlbum(parts));
        TAlbumBrowser plain(path, 1920, 1080), ahead(path, 1920, 1080);
        ahead.PrepareAhead(true);
        TCanvas canvas(1920, 1080);
        std::vector<double> tPlain, tAhead;
        auto step = [&](TAlbumBrowser& b, std::vector<double>& times) {
            const auto t0 = std::chrono::steady_clock::now();
            if (b.CurrentIndex() == b.PhotoCount() - 1)
                b.First();
            else
                b.Next();
            b.PaintTo(canvas);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        };
        for (int r = 0; r < rounds; ++r) {
            step(plain, tPlain);
            // The viewer looks at a photo for seconds; here the worker gets a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            step(ahead, tAhead);
        }
        std::printf("%s  without preparing: %7.1f   prepared: %7.1f   ratio %.3f\n", name, Median(tPlain),
                    Median(tAhead), Median(tAhead) / Median(tPlain));
    }
    return 0;
}
