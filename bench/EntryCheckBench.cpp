// What a portable album's start spends checking its cache entry on a warm cache
// (CheckEntry: the entry's files, sizes, inodes and change times, and the contents of
// the program, the loader and the libraries up to 16 MiB), beside what reading every
// file of the entry would cost. The entry is the real bundle of this build, unpacked
// once into a temporary folder. Prints medians of wall and CPU time.
// Usage: entry_check_bench [ROUNDS [PORTABLE-PLAYER]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchStats.h"
#include "BundleFormat.h"
#include "BundleUnpack.h"
#include "EntryCheck.h"
#include "EntryManifest.h"
#include "PortableCache.h"
#include "Xxh64.h"

namespace {

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The bundle's offset and header in a portable player, found as the launcher finds them.
uint64_t FindBundle(int fd, bundle::THeader& header)
{
    auto read = [fd](uint64_t off, void* buf, size_t n) { return pread(fd, buf, n, off_t(off)) == ssize_t(n); };
    const uint64_t offset = bundle::ElfImageEnd(read);
    uint8_t raw[bundle::kHeaderSize];
    if (offset == 0 || !read(offset, raw, sizeof raw) || !bundle::ReadHeader(raw, header))
        throw std::runtime_error("no bundle in the portable player");
    return offset + bundle::kHeaderSize;
}

std::vector<std::string> g_files;
uint64_t g_checkedBytes = 0, g_allBytes = 0;
size_t g_checkedFiles = 0;

// Every file of the entry read and summed, as a content check of everything would.
void ReadEverything()
{
    std::vector<char> buffer(256 * 1024);
    for (const std::string& path : g_files) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        portable::TXxh64 hash;
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0)
            hash.Add(buffer.data(), size_t(n));
        close(fd);
        volatile uint64_t sink = hash.Value();
        (void)sink;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const std::string portable = argc > 2 ? argv[2] : QUILLANE_BIN_DIR "/quillane-player-portable";
    char pattern[] = "/tmp/entry-check-bench-XXXXXX";
    const std::string cache = mkdtemp(pattern);
    try {
        const int fd = open(portable.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot read " + portable);
        bundle::THeader header;
        const uint64_t offset = FindBundle(fd, header);
        const std::string entry = portable::UnpackBundle(fd, offset, header, cache, getuid()).path;
        close(fd);
        nftw(
            entry.c_str(),
            [](const char* path, const struct stat* st, int flag, FTW*) {
                if (flag == FTW_F && std::string(path).find(portable::kManifestName) == std::string::npos) {
                    g_files.emplace_back(path);
                    g_allBytes += uint64_t(st->st_size);
                }
                return 0;
            },
            16, FTW_PHYS);
        const size_t rootLength = entry.size() + 1;
        for (const std::string& path : g_files) {
            struct stat st {};
            stat(path.c_str(), &st);
            if (portable::ContentChecked(path.substr(rootLength), uint64_t(st.st_size))) {
                ++g_checkedFiles;
                g_checkedBytes += uint64_t(st.st_size);
            }
        }
        ReadEverything(); // warm
        std::vector<double> checkWall, checkCpu, allWall, allCpu;
        for (int r = 0; r < rounds; ++r) {
            double w = WallMs(), c = CpuMs();
            if (portable::CheckEntry(entry, getuid(), header.hash).state != portable::TEntryVerdict::kWhole)
                throw std::runtime_error("the fresh entry is not whole");
            checkWall.push_back(WallMs() - w);
            checkCpu.push_back(CpuMs() - c);
            w = WallMs(), c = CpuMs();
            ReadEverything();
            allWall.push_back(WallMs() - w);
            allCpu.push_back(CpuMs() - c);
        }
        std::printf("entry: %zu files, %.1f MB; content checked: %zu files, %.1f MB\n", g_files.size(),
                    g_allBytes / 1e6, g_checkedFiles, g_checkedBytes / 1e6);
        std::printf("CheckEntry (a start's whole check): median %.1f ms wall, %.1f ms CPU over %d rounds\n",
                    Median(checkWall), Median(checkCpu), rounds);
        std::printf("reading and summing every file:     median %.1f ms wall, %.1f ms CPU\n", Median(allWall),
                    Median(allCpu));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "entry_check_bench: %s\n", e.what());
        portable::RemoveTree(cache);
        return 1;
    }
    portable::RemoveTree(cache);
    return 0;
}
