// quillane-bundle-pack: writes the portable player, the launcher followed by the
// bundle of a staged directory and a piece for each further directory (see
// BundleFormat.h).
//   quillane-bundle-pack LAUNCHER STAGEDIR LEVEL OUT [--frame-cache DIR] [--piece midi-music DIR]...
// Directories are walked in name order, so the same files give the same bundle and
// the same cache key.
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BundleFormat.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> data;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        throw std::runtime_error("cannot read " + path);
    return data;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutEntry(std::vector<uint8_t>& out, char kind, uint32_t mode, const std::string& path,
              const std::vector<uint8_t>& data)
{
    out.push_back(uint8_t(kind));
    PutU32(out, mode);
    PutU32(out, uint32_t(path.size()));
    uint8_t size[8];
    bundle::PutU64(size, data.size());
    out.insert(out.end(), size, size + 8);
    out.insert(out.end(), path.begin(), path.end());
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<std::string> SortedNames(const std::string& dirPath)
{
    DIR* dir = opendir(dirPath.c_str());
    if (!dir)
        throw std::runtime_error("cannot list " + dirPath + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The entry of root/rel and, for a directory, of everything in it.
void AddEntry(std::vector<uint8_t>& out, const std::string& root, const std::string& rel)
{
    struct stat st {};
    if (::stat((root + "/" + rel).c_str(), &st) != 0)
        throw std::runtime_error("cannot read " + root + "/" + rel + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) {
        PutEntry(out, 'd', 0755, rel, {});
        for (const std::string& name : SortedNames(root + "/" + rel))
            AddEntry(out, root, rel + "/" + name);
    } else if (S_ISREG(st.st_mode)) {
        PutEntry(out, 'f', (st.st_mode & 0111) ? 0755 : 0644, rel, ReadFile(root + "/" + rel));
    } else {
        throw std::runtime_error(root + "/" + rel + " is neither a file nor a directory");
    }
}

// A window of 2 MiB: at the high levels the default (8 MiB) makes the bundle 2% smaller
// but its unpacking 60% slower, the matches lying out of the processor's caches.
constexpr int kWindowLog = 21;

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw, int level)
{
    std::vector<uint8_t> packed(ZSTD_compressBound(raw.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, kWindowLog);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, 2); // ignored by a single-threaded libzstd
    const size_t n = ZSTD_compress2(cctx, packed.data(), packed.size(), raw.data(), raw.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n))
        throw std::runtime_error(std::string("compression failed: ") + ZSTD_getErrorName(n));
    packed.resize(n);
    return packed;
}

// Compressed frames kept between runs, named by what they hold and how they were
// made: a build that changes only the player compresses only the player again.
class TFrameCache {
public:
    explicit TFrameCache(std::string dir) : m_dir(std::move(dir))
    {
        if (!m_dir.empty())
            ::mkdir(m_dir.c_str(), 0755);
    }

    std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw, int level)
    {
        if (m_dir.empty())
            return Compress(raw, level);
        char name[96];
        std::snprintf(name, sizeof name, "%016llx-%zu-%d-w%d-%u.zst",
                      (unsigned long long)portable::Xxh64(raw.data(), raw.size()), raw.size(), level,
                      kWindowLog, ZSTD_versionNumber());
        const std::string path = m_dir + "/" + name;
        m_used.push_back(name);
        if (::access(path.c_str(), R_OK) == 0)
            return ReadFile(path);
        std::vector<uint8_t> packed = Compress(raw, level);
        const std::string temp = path + ".part";
        FILE* f = std::fopen(temp.c_str(), "wb");
        const bool ok = f && std::fwrite(packed.data(), 1, packed.size(), f) == packed.size();
        if (f && std::fclose(f) == 0 && ok)
            ::rename(temp.c_str(), path.c_str());
        else
            ::unlink(temp.c_str());
        return packed;
    }

    // Frames this run did not use (an earlier player's) go.
    void Prune() const
    {
        if (m_dir.empty())
            return;
        for (const std::string& name : SortedNames(m_dir))
            if (std::find(m_used.begin(), m_used.end(), name) == m_used.end())
                ::unlink((m_dir + "/" + name).c_str());
    }

private:
    std::string m_dir;
    std::vector<std::string> m_used;
};

// The compressed bundle of a directory and its header.
struct TPacked {
    std::vector<uint8_t> bytes;
    bundle::THeader header;
};

// One zstd frame for each top-level entry of the directory, one after the other: the
// decompressor reads them as one stream, the entry list they make is the same as one
// frame's, and a frame that holds the same files as before comes from the cache.
TPacked Pack(const std::string& dir, int level, TFrameCache& cache)
{
    std::vector<std::vector<uint8_t>> parts;
    for (const std::string& name : SortedNames(dir)) {
        parts.emplace_back();
        AddEntry(parts.back(), dir, name);
    }
    if (parts.empty())
        parts.emplace_back();
    PutEntry(parts.back(), 0, 0, "", {});
    TPacked out;
    uint64_t rawSize = 0;
    for (const std::vector<uint8_t>& raw : parts) {
        const std::vector<uint8_t> packed = cache.Compressed(raw, level);
        out.bytes.insert(out.bytes.end(), packed.begin(), packed.end());
        rawSize += raw.size();
    }
    out.header = bundle::HeaderFor(out.bytes.data(), out.bytes.size(), rawSize);
    std::printf("%s: %.1f MB of files in %.1f MB, cache key %016llx\n", dir.c_str(), rawSize / 1e6,
                out.bytes.size() / 1e6, (unsigned long long)out.header.hash);
    return out;
}

bool Write(FILE* f, const void* data, size_t size)
{
    return std::fwrite(data, 1, size, f) == size;
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage =
        "usage: quillane-bundle-pack LAUNCHER STAGEDIR LEVEL OUT [--frame-cache DIR] [--piece midi-music DIR]...\n";
    std::vector<std::string> pieceDirs;
    std::string frameCache;
    int i = 5;
    for (; i + 1 < argc && std::strcmp(argv[i], "--frame-cache") == 0; i += 2)
        frameCache = argv[i + 1];
    for (; i + 2 < argc && std::strcmp(argv[i], "--piece") == 0 && std::strcmp(argv[i + 1], "midi-music") == 0; i += 3)
        pieceDirs.emplace_back(argv[i + 2]);
    if (argc < 5 || i != argc) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const std::string out = argv[4];
    const std::string temp = out + ".part";
    try {
        const std::vector<uint8_t> launcher = ReadFile(argv[1]);
        const uint64_t elfEnd = bundle::ElfImageEnd([&](uint64_t off, void* buf, size_t n) {
            if (off > launcher.size() || n > launcher.size() - off)
                return false;
            std::memcpy(buf, launcher.data() + off, n);
            return true;
        });
        if (elfEnd != launcher.size())
            throw std::runtime_error(std::string(argv[1]) + " is not a bare ELF launcher");

        const int level = std::atoi(argv[3]);
        TFrameCache cache(frameCache);
        const TPacked main = Pack(argv[2], level, cache);
        uint8_t header[bundle::kHeaderSize];
        bundle::WriteHeader(main.header, header);
        std::vector<TPacked> pieces;
        for (const std::string& dir : pieceDirs)
            pieces.push_back(Pack(dir, level, cache));
        cache.Prune();

        FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot write " + temp + ": " + std::strerror(errno));
        bool ok = Write(f, launcher.data(), launcher.size()) && Write(f, header, sizeof header) &&
                  Write(f, main.bytes.data(), main.bytes.size());
        for (const TPacked& packed : pieces) {
            uint8_t pieceHeader[bundle::kPieceHeaderSize];
            bundle::WritePieceHeader({bundle::TPieceRole::MidiMusic, packed.header}, pieceHeader);
            ok = ok && Write(f, pieceHeader, sizeof pieceHeader) && Write(f, packed.bytes.data(), packed.bytes.size());
        }
        if (std::fclose(f) != 0 || !ok)
            throw std::runtime_error("cannot write " + temp + ": " + std::strerror(errno));
        if (::chmod(temp.c_str(), 0755) != 0 || ::rename(temp.c_str(), out.c_str()) != 0)
            throw std::runtime_error("cannot create " + out + ": " + std::strerror(errno));
    } catch (const std::exception& e) {
        ::unlink(temp.c_str());
        std::fprintf(stderr, "quillane-bundle-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
