// The whole `quillane-album fit` process against libjpeg-turbo's own `djpeg` on the same
// photos: wall time from fork to exit, CPU time and peak resident memory, taking turns round after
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
#include <csignal>
#include <sys/ptrace.h>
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

// The peak resident set of a stopped child's own program: VmHWM of its memory, which
// an exec starts afresh. (The child's rusage peak would also count this benchmark's
// pages, copied by the fork before the exec.)
double PeakMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Runs argv with its output thrown away; wall time, CPU time and peak resident set of
// the child. It runs traced, stopping after its exec and as it exits, where its peak is
// read; the stops cost every program measured alike.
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
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    double peakMb = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage); // stopped by its exec
    if (WIFSTOPPED(status)) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        while (wait4(pid, &status, 0, &usage) == pid && WIFSTOPPED(status)) {
            int signal = 0;
            if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
                peakMb = PeakMb(pid);
            else
                signal = WSTOPSIG(status); // its own signals pass on
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
        }
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ms(usage.ru_utime) + ms(usage.ru_stime),
            peakMb};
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
    // Each fit replaces the last one's frame, as a script making frames again would; on
    // ext4 that costs the flush that replacing a file by rename brings.
    std::printf("whole process, %d rounds, fit to 1920x1080 (PPM, replacing the last one) against djpeg to "
                "/dev/null (PPM)\n",
                rounds);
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
