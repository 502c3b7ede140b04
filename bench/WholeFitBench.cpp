// The whole `quillane-album fit` process against libjpeg-turbo's own `djpeg` on the same
// photos: wall time from fork to exit and peak resident memory, taking turns round after
// round so a busy machine slows both alike. Prints medians and ratios.
// Usage: whole_fit_bench [ROUNDS [OTHER-QUILLANE-ALBUM]] — the second tool (an older
// build, say) is measured beside ours in the same rounds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchStats.h"

#include "CameraPicture.h"
#include "TestJpeg.h"

namespace {

struct TRun {
    double ms = 0;
    double cpuMs = 0; // user + system: what the work costs whatever the load
    double peakMb = 0;
};

// Runs argv with its output thrown away; wall time and peak resident set of the child.
TRun Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ms(usage.ru_utime) + ms(usage.ru_stime),
            double(usage.ru_maxrss) / 1024.0};
}


} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string other = argc > 2 ? argv[2] : "";
    const std::string ours = std::string(QUILLANE_BIN_DIR) + "/quillane-album";
    const std::string djpeg = "/usr/bin/djpeg";
    if (access(djpeg.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "djpeg not found: apt-get install libjpeg-turbo-progs\n");
        return 1;
    }
    // QUILLANE_BENCH_DIR keeps the photos there (for a profiler); otherwise a temporary directory.
    char dirTemplate[] = "/tmp/quillane-fit-bench-XXXXXX";
    const char* keep = std::getenv("QUILLANE_BENCH_DIR");
    const std::string dir = keep ? std::string(keep) : std::string(mkdtemp(dirTemplate));
    std::filesystem::create_directories(dir);
    struct TPhoto {
        const char* name;
        int32_t w, h;
        bool progressive;
        std::string path;
    } photos[] = {{"12 MP baseline", 4000, 3000, false, ""},
                  {"24 MP baseline", 6000, 4000, false, ""},
                  {"12 MP progressive", 4000, 3000, true, ""}};
    for (auto& p : photos) {
        const auto jpeg = testjpeg::Encode(CameraLike(p.w, p.h), testjpeg::TKind::Rgb, 90, p.progressive);
        p.path = dir + "/" + std::to_string(p.w) + (p.progressive ? "p" : "b") + ".jpg";
        std::ofstream(p.path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string out = dir + "/frame.ppm";
    std::printf("whole process, %d rounds, fit to 1920x1080 (PPM) against djpeg to /dev/null (PPM)\n", rounds);
    std::printf("%-18s %-16s %9s %7s %9s %7s %9s %7s\n", "photo", "program", "wall ms", "ratio", "CPU ms", "ratio",
                "peak MB", "ratio");
    for (const auto& p : photos) {
        std::vector<double> t[3], c[3], m[3];
        for (int r = 0; r < rounds; ++r) {
            TRun a = Run({djpeg, "-outfile", "/dev/null", p.path});
            t[0].push_back(a.ms), c[0].push_back(a.cpuMs), m[0].push_back(a.peakMb);
            TRun b = Run({ours, "fit", p.path, "1920", "1080", out});
            t[1].push_back(b.ms), c[1].push_back(b.cpuMs), m[1].push_back(b.peakMb);
            if (!other.empty()) {
                TRun o = Run({other, "fit", p.path, "1920", "1080", out});
                t[2].push_back(o.ms), c[2].push_back(o.cpuMs), m[2].push_back(o.peakMb);
            }
        }
        const double t0 = Median(t[0]), c0 = Median(c[0]), m0 = Median(m[0]);
        const char* names[3] = {"djpeg", "quillane-album", "other"};
        for (int k = 0; k < (other.empty() ? 2 : 3); ++k)
            std::printf("%-18s %-16s %9.1f %6.2fx %9.1f %6.2fx %9.1f %6.2fx\n", p.name, names[k], Median(t[k]),
                        Median(t[k]) / t0, Median(c[k]), Median(c[k]) / c0, Median(m[k]), Median(m[k]) / m0);
    }
    if (!keep)
        std::filesystem::remove_all(dir);
    return 0;
}
