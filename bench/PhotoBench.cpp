// How converted photos are encoded, and what converting costs. Prints, for a camera-like
// photo and a screenshot-like picture (coloured text on flat colour), the size and the
// SSIM against the decoded original of each JPEG quality and chroma subsampling; then
// the time to bring a 12-megapixel HEIC and a 12-megapixel Display P3 JPEG into an album.
// Photos given on the command line (any kind authoring reads) are measured too: the
// synthetic pictures are harder than photos (white noise on every pixel, strokes 3
// pixels wide). Needs heif-enc (libheif-examples).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <turbojpeg.h>
#include <vector>

#include "AlbumPhoto.h"
#include "BenchStats.h"
#include "CameraPicture.h"
#include "JpegDecoder.h"
#include "PhotoSource.h"
#include "SrgbPhoto.h"
#include "TestProfiles.h"

namespace {

std::vector<uint8_t> Encode(const TBitmap& b, int quality, int subsampling)
{
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, reinterpret_cast<const uint8_t*>(b.Pixels.data()), b.Width, 0, b.Height, TJPF_BGRX, &out, &size,
                subsampling, quality, 0);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return bytes;
}

// Mean SSIM over the R, G and B planes, 8 x 8 windows every 4 pixels (the usual
// constants for 8-bit values: C1 = (0.01 * 255)^2, C2 = (0.03 * 255)^2).
double Ssim(const TBitmap& a, const TBitmap& b)
{
    const double c1 = 6.5025, c2 = 58.5225;
    double sum = 0;
    long count = 0;
    for (int shift : {16, 8, 0})
        for (int y = 0; y + 8 <= a.Height; y += 4)
            for (int x = 0; x + 8 <= a.Width; x += 4) {
                double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 8; ++i) {
                        const double p = (a.Pixel(x + i, y + j) >> shift) & 255, q = (b.Pixel(x + i, y + j) >> shift) & 255;
                        ma += p, mb += q, va += p * p, vb += q * q, cov += p * q;
                    }
                ma /= 64, mb /= 64;
                va = va / 64 - ma * ma, vb = vb / 64 - mb * mb, cov = cov / 64 - ma * mb;
                sum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
                ++count;
            }
    return sum / double(count);
}

// Coloured text-like strokes on flat colours, as a phone's screenshot has.
TBitmap ScreenshotLike(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool stroke = (x / 3 + y / 11) % 5 == 0 && (y % 22) < 14;
            const uint32_t ground = (y / 200) % 2 ? 0xFFF5F5F5u : 0xFF1E3A8Au;
            const uint32_t ink = (x / 150) % 2 ? 0xFFE11D48u : 0xFF16A34Au;
            b.Pixels[size_t(y) * size_t(w) + size_t(x)] = stroke ? ink : ground;
        }
    return b;
}

TBitmap Decode(const std::vector<uint8_t>& jpeg)
{
    TBitmap b;
    DecodeJpeg(jpeg.data(), jpeg.size(), b);
    return b;
}

double Seconds(const std::vector<uint8_t>& file, const char* what)
{
    std::vector<double> runs;
    size_t stored = 0;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        stored = AlbumPhotoBytes(file.data(), file.size(), what, {}, int64_t(120'000'000)).size();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("  %-34s %6.0f ms  (%zu KiB in, %zu KiB stored)\n", what, Median(runs) * 1000, file.size() >> 10,
                stored >> 10);
    return Median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    struct TPicture {
        std::string name;
        TBitmap picture;
    };
    std::vector<TPicture> pictures = {{"camera-like 3000x2000", CameraLike(3000, 2000)},
                                      {"screenshot-like 1170x2532", ScreenshotLike(1170, 2532)}};
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const TSourcePhoto source = DecodePhoto(file.data(), file.size(), argv[i], int64_t(120'000'000));
        pictures.push_back({argv[i], ToSrgb(source)});
    }
    std::printf("JPEG settings: size in bits per pixel, SSIM against the original\n");
    for (const auto& p : pictures) {
        std::printf("%s\n", p.name.c_str());
        for (int subsampling : {TJSAMP_420, TJSAMP_444})
            for (int quality : {85, 90, 92, 95}) {
                const auto jpeg = Encode(p.picture, quality, subsampling);
                std::printf("  q%d %s  %5.2f bpp  SSIM %.4f\n", quality, subsampling == TJSAMP_444 ? "4:4:4" : "4:2:0",
                            8.0 * double(jpeg.size()) / (double(p.picture.Width) * p.picture.Height),
                            Ssim(p.picture, Decode(jpeg)));
            }
    }

    std::printf("Converting a 12-megapixel photo (4032x3024), median of 3\n");
    const TBitmap camera = CameraLike(4032, 3024);
    const auto jpeg = Encode(camera, 95, TJSAMP_420);
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string jpegPath = dir + "/photo_bench.jpg", heicPath = dir + "/photo_bench.heic";
    std::ofstream(jpegPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    if (std::system(("heif-enc -q 80 " + jpegPath + " -o " + heicPath + " >/dev/null").c_str()) == 0) {
        std::ifstream in(heicPath, std::ios::binary);
        const std::vector<uint8_t> heic((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Seconds(heic, "HEIC");
    } else {
        std::printf("  HEIC: heif-enc failed or is missing\n");
    }
    std::remove(jpegPath.c_str());
    std::remove(heicPath.c_str());
    const auto p3 = testprofiles::WithIcc(jpeg, testprofiles::DisplayP3());
    Seconds(p3, "Display P3 JPEG");
    Seconds(jpeg, "sRGB JPEG (stored as it is)");
    return 0;
}
