// quillane-bundle-pack: writes the portable player, the launcher followed by the
// bundle of a staged directory and a piece for each further directory (see
// BundleFormat.h).
//   quillane-bundle-pack LAUNCHER STAGEDIR LEVEL OUT [--piece midi-music DIR]...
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

void AddTree(std::vector<uint8_t>& out, const std::string& root, const std::string& rel)
{
    const std::string dirPath = rel.empty() ? root : root + "/" + rel;
    DIR* dir = opendir(dirPath.c_str());
    if (!dir)
        throw std::runtime_error("cannot list " + dirPath + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string r = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        if (::stat((root + "/" + r).c_str(), &st) != 0)
            throw std::runtime_error("cannot read " + root + "/" + r + ": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode)) {
            PutEntry(out, 'd', 0755, r, {});
            AddTree(out, root, r);
        } else if (S_ISREG(st.st_mode)) {
            PutEntry(out, 'f', (st.st_mode & 0111) ? 0755 : 0644, r, ReadFile(root + "/" + r));
        } else {
            throw std::runtime_error(root + "/" + r + " is neither a file nor a directory");
        }
    }
}

// The compressed bundle of a directory and its header.
struct TPacked {
    std::vector<uint8_t> bytes;
    bundle::THeader header;
};

TPacked Pack(const std::string& dir, int level)
{
    std::vector<uint8_t> raw;
    AddTree(raw, dir, "");
    PutEntry(raw, 0, 0, "", {});

    TPacked out;
    out.bytes.resize(ZSTD_compressBound(raw.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, 2); // ignored by a single-threaded libzstd
    const size_t n = ZSTD_compress2(cctx, out.bytes.data(), out.bytes.size(), raw.data(), raw.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n))
        throw std::runtime_error(std::string("compression failed: ") + ZSTD_getErrorName(n));
    out.bytes.resize(n);
    out.header = bundle::HeaderFor(out.bytes.data(), out.bytes.size(), raw.size());
    std::printf("%s: %.1f MB of files in %.1f MB, cache key %016llx\n", dir.c_str(), raw.size() / 1e6,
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
    const char* usage = "usage: quillane-bundle-pack LAUNCHER STAGEDIR LEVEL OUT [--piece midi-music DIR]...\n";
    if (argc < 5 || (argc - 5) % 3 != 0) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::vector<std::string> pieceDirs;
    for (int i = 5; i < argc; i += 3) {
        if (std::strcmp(argv[i], "--piece") != 0 || std::strcmp(argv[i + 1], "midi-music") != 0) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        pieceDirs.emplace_back(argv[i + 2]);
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
        const TPacked main = Pack(argv[2], level);
        uint8_t header[bundle::kHeaderSize];
        bundle::WriteHeader(main.header, header);
        std::vector<TPacked> pieces;
        for (const std::string& dir : pieceDirs)
            pieces.push_back(Pack(dir, level));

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
