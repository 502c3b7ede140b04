// quillane-launcher: the start of every portable album. It unpacks the bundle that
// follows it (the player, every library it loads, the C library and its loader,
// Qt's plugins) and the pieces after it (the soundfont, in albums with MIDI music)
// into the user's cache once, each into an entry of its own, and starts the player
// there through the bundled loader, handing it the album's path and the pieces'
// entries. The machine needs
// nothing of ours installed; only an X11 or Wayland desktop. Signals ignored when it
// was started (nohup) stay ignored in the player.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "AlbumTail.h"
#include "BundleFormat.h"
#include "BundleUnpack.h"
#include "ErrorNotice.h"
#include "PortableCache.h"

namespace {

std::string OwnPath()
{
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw std::runtime_error(std::string("cannot find this program's own file: ") + std::strerror(errno));
        if (size_t(n) < path.size())
            return std::string(path.data(), size_t(n));
        path.resize(path.size() * 2);
    }
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

const char* Env(const char* name)
{
    return std::getenv(name);
}

// Starts the player in `entry` in place of this process, with the pieces' entries
// (`dataDirs`, ':' between them) to look for its data in; returns only on failure.
void StartPlayer(const std::string& entry, const std::string& dataDirs, const std::string& album, int argc,
                 char** argv)
{
    const std::string lib = entry + "/lib";
    const std::string loader = lib + "/ld-linux-x86-64.so.2";
    const std::string player = entry + "/bin/quillane-player";
    // The album's path, for the player to read instead of its own file.
    ::setenv("QUILLANE_ALBUM", album.c_str(), 1);
    ::setenv("QUILLANE_DATA_DIRS", dataDirs.c_str(), 1);
    // Only the bundle's plugins and libraries: nothing of the machine's own Qt, and
    // nothing preloaded that was built for the machine's C library.
    ::setenv("QT_PLUGIN_PATH", (entry + "/plugins").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("LD_LIBRARY_PATH");
    // The player draws in software; an OpenGL integration would load the machine's
    // GL drivers, built for its own C library.
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    // Relative base directories are to be ignored, as we do; the player's libraries
    // (the sound server's client) would make folders in the current one.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        if (const char* value = Env(name); value && value[0] != '/')
            ::unsetenv(name);
    std::vector<std::string> args = {loader, "--argv0", argc > 0 ? argv[0] : album, "--library-path", lib, player};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(loader.c_str(), cargs.data());
}

int Launch(int argc, char** argv)
{
    const std::string album = OwnPath();
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot read " + album + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read " + album + ": " + std::strerror(errno));
    const auto read = [fd](uint64_t off, void* buf, size_t n) { return ReadAt(fd, off, buf, n); };
    bundle::TPortableLayout layout;
    const bool whole = bundle::ReadPortableLayout(read, uint64_t(st.st_size), layout);
    uint8_t raw[bundle::kHeaderSize];
    bundle::THeader found;
    const uint64_t elfEnd = whole ? 0 : bundle::ElfImageEnd(read);
    if (!whole && (elfEnd == 0 || !ReadAt(fd, elfEnd, raw, sizeof raw) || !bundle::ReadHeader(raw, found)))
        throw std::runtime_error(album + " carries no player bundle: it is damaged or was not made by quillane-album");
    const bundle::THeader& header = layout.header;
    // An interrupted download (the bundle, a piece or the album cut short): said here,
    // before anything is unpacked for it.
    uint8_t last8[8] = {};
    if (!whole || (uint64_t(st.st_size) >= 8 && !ReadAt(fd, uint64_t(st.st_size) - 8, last8, 8)) ||
        ClassifyAlbumTail(uint64_t(st.st_size), layout.End(), last8) == TAlbumTail::kIncomplete)
        throw std::runtime_error("the album file is incomplete or damaged (cut short, as an interrupted download or "
                                 "copy leaves it): download or copy it again");
    const unsigned uid = ::getuid();
    const auto log = [](const std::string& line) {
        std::fprintf(stderr, "quillane launcher: not using %s\n", line.c_str());
    };
    portable::UseCacheDir(portable::CachePlaces(Env, uid), uid, [&](const std::string& cache) {
        if (portable::MountedNoExec(cache)) {
            // Nothing starts from there: what earlier starts left ages out by the usual rules.
            portable::PruneCache(cache, {}, std::time(nullptr));
            throw portable::ECachePlaceError("mounted noexec: no program can start from there");
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<portable::TEntryUse> uses = {
                portable::UnpackBundle(fd, layout.bundleAt + bundle::kHeaderSize, header, cache, uid)};
            std::string dataDirs;
            for (const bundle::TPieceAt& p : layout.pieces) {
                uses.push_back(portable::UnpackBundle(fd, p.start + bundle::kPieceHeaderSize, p.piece.header, cache, uid));
                dataDirs += (dataDirs.empty() ? "" : ":") + uses.back().path;
            }
            portable::PruneCache(cache, portable::EntryName(header), std::time(nullptr));
            StartPlayer(uses.front().path, dataDirs, album, argc, argv);
            // An entry vanished between the check and the start (pruned by another
            // start after a month unused): unpack once more.
            if (errno != ENOENT) {
                const int error = errno;
                for (const portable::TEntryUse& use : uses)
                    portable::ForgetUse(use);
                errno = error;
                break;
            }
        }
        // Not allowed to run programs from there, say: the next may serve.
        throw portable::ECachePlaceError("cannot start the player from there: " + std::string(std::strerror(errno)));
    }, log);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Launch(argc, argv);
    } catch (const std::exception& e) {
        portable::ShowLauncherError(std::string("This album cannot start: ") + e.what());
    }
    return 1;
}
