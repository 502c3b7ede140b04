// Export of a 20-photo album at 1920 x 1080, 25 fps, to .mp4 (H.264 + AAC, MIDI music)
// against drawing the same frames alone, the floor without any encoding. Prints the
// medians of wall and CPU time, the speed as a multiple of real time and the file's
// size. Usage: video_bench [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AlbumWriter.h"
#include "MidiFile.h"
#include "TestJpeg.h"
#include "TimelinePainter.h"
#include "VideoExport.h"

namespace {

// A camera-like 2400 x 1600 picture (gradients, shapes, sensor noise), quality 90;
// each photo shifted so that no two are alike.
std::vector<uint8_t> Photo(int index)
{
    TBitmap b;
    b.SetSize(2400, 1600);
    uint32_t seed = 7 + uint32_t(index);
    for (int32_t y = 0; y < b.Height; ++y) {
        uint32_t* row = b.Scanline(y);
        for (int32_t x = 0; x < b.Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const double fx = x / 2400.0 + index * 0.37, fy = y / 1600.0 + index * 0.11;
            int r = int(120 + 100 * std::sin(fx * 9 + fy * 3)) + noise;
            int g = int(110 + 90 * std::cos(fy * 7 - fx * 2)) + noise;
            int bl = int(100 + 80 * std::sin((fx + fy) * 5)) + noise;
            if (((x / 200) + (y / 200) + index) % 3 == 0)
                r = 255 - r, g = (g * 3) / 4;
            auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            row[x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(bl);
        }
    }
    return testjpeg::Encode(b, testjpeg::TKind::Rgb, 90, false);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillane-video-bench";
    std::filesystem::create_directories(dir);
    const std::string album = (dir / "album").string(), out = (dir / "show.mp4").string();

    TAlbumParts parts;
    parts.Program.assign(100, 0);
    for (int i = 0; i < 20; ++i)
        parts.Photos.push_back(Photo(i));
    std::vector<uint8_t> effects;
    for (uint8_t id = 1; id <= 35; ++id)
        effects.push_back(id);
    parts.Header = MakeHeader(3000, effects, poForward, poRandom, ".mid");
    parts.Music = MakeDemoPiece();
    {
        const std::vector<uint8_t> bytes = BuildAlbum(parts);
        std::ofstream(album, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    TVideoJob job;
    job.Album = album;
    job.Output = out;
    job.Width = 1920;
    job.Height = 1080;
    job.Fps = 25;
    job.Seed = 1;

    std::vector<double> exportWall, exportCpu, drawWall, drawCpu, planCpu;
    double seconds = 0;
    uintmax_t bytes = 0;
    int64_t frames = 0;
    for (int r = 0; r < rounds; ++r) {
        // Interleaved, so both see the same load on a shared machine.
        {
            const double p0 = CpuNow();
            TVideoExport video(job);
            planCpu.push_back(CpuNow() - p0);
            seconds = double(video.Timeline().DurationMs) / 1000;
            frames = video.Timeline().FrameCount;
            std::atomic<bool> cancel{false};
            const double w0 = Now(), c0 = CpuNow();
            video.Run(nullptr, cancel);
            exportWall.push_back(Now() - w0);
            exportCpu.push_back(CpuNow() - c0);
            bytes = std::filesystem::file_size(out);
        }
        {
            TVideoExport video(job);
            const double w0 = Now(), c0 = CpuNow();
            TTimelinePainter painter(album, video.Timeline());
            for (int64_t k = 0; k < video.Timeline().FrameCount; ++k)
                painter.DrawUpTo(k);
            drawWall.push_back(Now() - w0);
            drawCpu.push_back(CpuNow() - c0);
        }
    }
    const double ew = Median(exportWall), ec = Median(exportCpu), dw = Median(drawWall), dc = Median(drawCpu);
    std::printf("album: 20 photos 2400x1600, interval 3000 ms, effects 1-35 random, MIDI music\n");
    std::printf("video: 1920x1080 25 fps .mp4 (H.264 veryfast CRF 20 + AAC), %lld frames, %.1f s\n",
                static_cast<long long>(frames), seconds);
    // On a shared machine the wall time says more about the load than about us; the
    // CPU time (all threads) is what the work costs.
    std::printf("medians of %d rounds          wall s   CPU s   x real time: wall   per CPU second\n", rounds);
    std::printf("export to .mp4 (ours)        %7.2f %7.2f   %10.2f   %10.2f\n", ew, ec, seconds / ew, seconds / ec);
    std::printf("drawing alone (the floor)    %7.2f %7.2f   %10.2f   %10.2f\n", dw, dc, seconds / dw, seconds / dc);
    std::printf("checking and planning before it: %.2f s CPU (every photo decoded at 1/8, the timeline)\n",
                Median(planCpu));
    std::printf("export / drawing             %7.2f %7.2f\n", ew / dw, ec / dc);
    std::printf("output size: %.2f MB (%.0f kbit/s)\n", double(bytes) / 1e6, double(bytes) * 8 / seconds / 1000);
    std::filesystem::remove_all(dir);
    return 0;
}
