// The album maker while 2,000 photos are added at once (as from a drop or the file
// dialog): the longest time the UI thread goes without serving its event loop, from
// the moment they are added until the last thumbnail is in the grid. A 2 ms timer on
// the UI thread notes every gap between its firings; a gap of more than 50 ms is a
// freeze a person notices. Photos: 8 camera-sized JPEGs (2560 x 1600), each under 250
// names (hard links, so the files are read as distinct photos).
// On a shared, loaded machine a wall-clock gap also holds the time the UI thread
// waited for a core; so each gap's UI-thread CPU time is reported as well: that part
// is our own work, whatever the load.
//   QT_QPA_PLATFORM=offscreen maker_stall_bench [repeats] [photos]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "MakerWindow.h"
#include "TestJpeg.h"

namespace {

// Smooth shading and some texture: compresses and decodes like a photo.
std::vector<uint8_t> CameraLikeJpeg(int seed)
{
    TBitmap b;
    b.SetSize(2560, 1600);
    uint32_t noise = uint32_t(seed) * 2654435761u + 1;
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            const int r = std::clamp((x * 255 / b.Width + seed * 30) % 256 + grain, 0, 255);
            const int g = std::clamp((y * 255 / b.Height) + grain, 0, 255);
            const int bl = std::clamp(((x + y) / 7 * 13 + seed * 50) % 256 + grain, 0, 255);
            b.Pixels[size_t(y) * size_t(b.Width) + size_t(x)] = 0xFF000000u | uint32_t(r << 16 | g << 8 | bl);
        }
    return testjpeg::Encode(b, testjpeg::TKind::Rgb, 90);
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct TRun {
    double addMs = 0;      // the AddPhotos call itself
    double longestMs = 0;  // the longest gap between timer firings
    double longestCpuMs = 0; // the most UI-thread CPU time spent between two firings
    double p99Ms = 0;
    double allThumbsMs = 0; // until the last thumbnail was in
};

TRun RunOnce(const QStringList& paths)
{
    TRun run;
    TMakerWindow window;
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    double last = 0, lastCpu = 0;
    QTimer tick;
    tick.setInterval(2);
    QEventLoop loop;
    bool added = false;
    double addedAt = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6, cpu = ThreadCpuMs();
        if (added) {
            gaps.push_back(now - last);
            run.longestCpuMs = std::max(run.longestCpuMs, cpu - lastCpu);
            if (std::getenv("STALL_TRACE") && now - last > 30)
                std::printf("  gap %.1f ms (UI-thread CPU %.1f ms) ending at +%.0f ms\n", now - last, cpu - lastCpu,
                            now - addedAt);
        }
        last = now;
        lastCpu = cpu;
        if (added && !window.Document()->Thumbnail(paths.back()).isNull()) {
            run.allThumbsMs = now - addedAt;
            loop.quit();
        }
    });
    tick.start();
    QTimer::singleShot(50, [&] {
        const double t0 = double(clock.nsecsElapsed()) / 1e6;
        lastCpu = ThreadCpuMs();
        window.AddPhotos(paths);
        addedAt = double(clock.nsecsElapsed()) / 1e6;
        run.addMs = addedAt - t0;
        last = t0; // the call itself counts as a gap
        added = true;
    });
    loop.exec();
    std::sort(gaps.begin(), gaps.end());
    run.longestMs = gaps.back();
    run.p99Ms = gaps[gaps.size() * 99 / 100];
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillane");
    QApplication::setApplicationName("quillane-maker-bench");
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillane-maker-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        const auto bytes = CameraLikeJpeg(i);
        std::ofstream(dir / ("src-" + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        std::filesystem::create_hard_link(dir / ("src-" + std::to_string(i % 8) + ".jpg"), dir / name);
        paths.append(QString::fromStdString((dir / name).string()));
    }

    std::vector<double> add, longest, longestCpu, p99, all;
    for (int r = 0; r < repeats; ++r) {
        const TRun run = RunOnce(paths);
        add.push_back(run.addMs), longest.push_back(run.longestMs), p99.push_back(run.p99Ms);
        longestCpu.push_back(run.longestCpuMs);
        all.push_back(run.allThumbsMs);
        std::printf("run %d: add %.1f ms, longest stall %.1f ms (most UI-thread CPU in one gap %.1f ms), 99th "
                    "percentile gap %.1f ms, all thumbnails %.0f ms\n",
                    r + 1, run.addMs, run.longestMs, run.longestCpuMs, run.p99Ms, run.allThumbsMs);
    }
    std::printf("medians of %d runs, %d photos: adding %.1f ms; longest UI-thread stall %.1f ms wall, %.1f ms of "
                "UI-thread CPU (budget 50); 99th percentile gap %.1f ms; all thumbnails in %.0f ms\n",
                repeats, count, Median(add), Median(longest), Median(longestCpu), Median(p99), Median(all));
    std::filesystem::remove_all(dir);
    return 0;
}
