#include "BundleUnpack.h"

#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CacheLock.h"
#include "EntryCheck.h"
#include "EntryManifest.h"
#include "PortableCache.h"
#include "Xxh64.h"

namespace portable {

namespace {

// A failure to write into the cache place.
[[noreturn]] void Fail(const std::string& what, int error = errno)
{
    throw ECachePlaceError(what + ": " + std::strerror(error));
}

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("cannot write " + path);
        data += n;
        size -= size_t(n);
    }
}

// A relative path made of plain names only: no "..", no ".", no empty part.
bool SafeRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// The entry list arrives in pieces from the decompressor; this consumes it as it comes,
// and keeps the manifest of what it wrote.
class TEntryWriter {
public:
    explicit TEntryWriter(std::string dir) : m_dir(std::move(dir)) {}
    ~TEntryWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void Feed(const uint8_t* data, size_t size)
    {
        while (size > 0) {
            if (m_done)
                throw std::runtime_error("the bundle is damaged: data after its end");
            if (m_remaining > 0) { // inside a file's data
                const size_t n = size < m_remaining ? size : size_t(m_remaining);
                WriteAll(m_fd, data, n, m_path);
                if (m_manifest.items.back().hashed)
                    m_hash.Add(data, n);
                data += n;
                size -= n;
                m_remaining -= n;
                if (m_remaining == 0)
                    CloseFile();
                continue;
            }
            const size_t need = m_head.size() < kFixed ? kFixed - m_head.size() : kFixed + PathLength() - m_head.size();
            const size_t n = size < need ? size : need;
            m_head.insert(m_head.end(), data, data + n);
            data += n;
            size -= n;
            if (m_head.size() == kFixed && PathLength() > 0)
                continue;
            if (m_head.size() >= kFixed && m_head.size() == kFixed + PathLength())
                StartEntry();
        }
    }

    bool Done() const { return m_done; }

    // Written last, once the bundle is known whole: an entry without it is not.
    void WriteManifest(uint64_t bundleHash)
    {
        m_manifest.bundleHash = bundleHash;
        // Taken once every file is closed: a network file system sets the change time
        // when the data reaches the server.
        for (TManifestItem& item : m_manifest.items) {
            struct stat st {};
            if (item.kind != 'f')
                continue;
            if (::lstat((m_dir + "/" + item.path).c_str(), &st) != 0)
                Fail("cannot read " + m_dir + "/" + item.path);
            item.inode = st.st_ino;
            item.ctimeSec = st.st_ctim.tv_sec;
            item.ctimeNsec = st.st_ctim.tv_nsec;
        }
        const std::string bytes = EncodeManifest(m_manifest);
        m_path = m_dir + "/" + kManifestName;
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                throw std::runtime_error(std::string("the bundle is damaged: it names \"") + kManifestName + "\"");
            Fail("cannot create " + m_path);
        }
        m_fd = fd;
        WriteAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m_path);
        m_fd = -1;
        if (::close(fd) != 0)
            Fail("cannot write " + m_path);
    }

private:
    static constexpr size_t kFixed = 17; // kind, mode, path length, data length

    uint32_t U32(size_t at) const
    {
        return uint32_t(m_head[at]) | uint32_t(m_head[at + 1]) << 8 | uint32_t(m_head[at + 2]) << 16 |
               uint32_t(m_head[at + 3]) << 24;
    }
    size_t PathLength() const
    {
        const uint32_t n = U32(5);
        if (n > 4096)
            throw std::runtime_error("the bundle is damaged: a name of " + std::to_string(n) + " bytes");
        return n;
    }

    void StartEntry()
    {
        const char kind = char(m_head[0]);
        const mode_t mode = U32(1) & 0755;
        const uint64_t size = bundle::GetU64(m_head.data() + 9);
        const std::string rel(m_head.begin() + kFixed, m_head.end());
        m_head.clear();
        if (kind == 0) {
            m_done = true;
            return;
        }
        if (!SafeRelativePath(rel))
            throw std::runtime_error("the bundle is damaged: it names the file \"" + rel + "\"");
        m_path = m_dir + "/" + rel;
        auto failCreate = [&] {
            // Our directory was fresh: a name there already is the bundle's own fault.
            if (errno == EEXIST || errno == ELOOP)
                throw std::runtime_error("the bundle is damaged: it names \"" + rel + "\" twice");
            Fail("cannot create " + m_path);
        };
        TManifestItem item;
        item.kind = kind;
        item.mode = kind == 'd' ? mode | 0700 : mode | 0600;
        item.path = rel;
        if (kind == 'd') {
            if (::mkdir(m_path.c_str(), item.mode) != 0)
                failCreate();
            m_manifest.items.push_back(std::move(item));
        } else if (kind == 'f') {
            // O_EXCL and O_NOFOLLOW: nothing in our fresh directory may be there yet.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, item.mode);
            if (m_fd < 0)
                failCreate();
            item.size = size;
            item.hashed = ContentChecked(rel, size);
            m_manifest.items.push_back(std::move(item));
            m_hash = TXxh64();
            m_remaining = size;
            if (m_remaining == 0)
                CloseFile();
        } else {
            throw std::runtime_error("the bundle is damaged: an entry of unknown kind");
        }
    }

    void CloseFile()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            Fail("cannot write " + m_path);
        TManifestItem& item = m_manifest.items.back();
        item.hash = item.hashed ? m_hash.Value() : 0;
    }

    std::string m_dir, m_path;
    std::vector<uint8_t> m_head;
    TEntryManifest m_manifest;
    TXxh64 m_hash; // of the file being written, when it is checked
    uint64_t m_remaining = 0;
    int m_fd = -1;
    bool m_done = false;
};

} // namespace

std::string EntryName(const bundle::THeader& header)
{
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", (unsigned long long)header.hash);
    return name;
}

void UnpackInto(int fd, uint64_t offset, const bundle::THeader& header, const std::string& dir)
{
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!dctx)
        throw std::runtime_error("out of memory");
    std::vector<uint8_t> in(ZSTD_DStreamInSize()), out(ZSTD_DStreamOutSize());
    TEntryWriter writer(dir);
    TXxh64 hash;
    uint64_t pos = offset, left = header.compressedSize;
    size_t lastResult = 1;
    while (left > 0) {
        const size_t want = left < in.size() ? size_t(left) : in.size();
        const ssize_t got = ::pread(fd, in.data(), want, off_t(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error(std::string("cannot read the player's bundle: ") + std::strerror(errno));
        if (got == 0)
            throw std::runtime_error("the file is cut short: its player bundle is incomplete");
        hash.Add(in.data(), size_t(got));
        pos += uint64_t(got);
        left -= uint64_t(got);
        ZSTD_inBuffer input{in.data(), size_t(got), 0};
        while (input.pos < input.size) {
            ZSTD_outBuffer output{out.data(), out.size(), 0};
            lastResult = ZSTD_decompressStream(dctx.get(), &output, &input);
            if (ZSTD_isError(lastResult))
                throw std::runtime_error(std::string("the player bundle is damaged: ") +
                                         ZSTD_getErrorName(lastResult));
            writer.Feed(out.data(), output.pos);
        }
    }
    // Flush what the decompressor still holds.
    while (lastResult != 0) {
        ZSTD_inBuffer input{nullptr, 0, 0};
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        lastResult = ZSTD_decompressStream(dctx.get(), &output, &input);
        if (ZSTD_isError(lastResult) || output.pos == 0)
            break;
        writer.Feed(out.data(), output.pos);
    }
    if (hash.Value() != header.hash || lastResult != 0 || !writer.Done())
        throw std::runtime_error("the player bundle is damaged (its check sum does not match)");
    writer.WriteManifest(header.hash);
}

namespace {

// Marks a whole entry as used now, keeping the times it had for ForgetUse.
TEntryUse Use(const std::string& entry, bool fresh)
{
    TEntryUse use{entry, fresh, {}};
    struct stat st {};
    if (::lstat(entry.c_str(), &st) == 0) {
        use.lastUse[0] = st.st_atim;
        use.lastUse[1] = st.st_mtim;
    }
    ::utimensat(AT_FDCWD, entry.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return use;
}

[[noreturn]] void Distrust(const std::string& entry, const std::string& why)
{
    throw ECachePlaceError("the copy of the player " + entry + " is not safe to run: " + why);
}

// Puts the whole unpack `temp` in the place of `entry`, in one step whatever is there,
// and removes what it replaced. Another start may have put its own copy there since
// the entry was checked: a whole one is used instead of ours.
TEntryUse PutInPlace(const std::string& temp, const std::string& entry, unsigned uid, uint64_t bundleHash)
{
    for (;;) {
        if (::rename(temp.c_str(), entry.c_str()) == 0)
            return Use(entry, true);
        if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR) // ENOTDIR: a file or link there
            Fail("cannot put the player into " + entry);
        const TEntryVerdict there = CheckEntry(entry, uid, bundleHash);
        if (there.state == TEntryVerdict::kWhole) {
            RemoveTree(temp);
            return Use(entry, false);
        }
        if (there.state == TEntryVerdict::kUntrusted)
            Distrust(entry, there.reason);
        if (there.state == TEntryVerdict::kMissing) // removed meanwhile: the way is free
            continue;
        // Damaged: swapped with ours, so the entry's path always leads to a whole copy
        // for starts that are reading it; the damaged one then goes under our name.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, entry.c_str(), RENAME_EXCHANGE) == 0) {
            RemoveTree(temp);
            return Use(entry, true);
        }
        if (errno != EINVAL && errno != ENOSYS)
            Fail("cannot put the player into " + entry);
        // A file system that cannot swap: move the damaged one aside, then try again.
        const std::string aside = temp + "-damaged";
        if (::rename(entry.c_str(), aside.c_str()) != 0 && errno != ENOENT)
            Fail("cannot move the damaged " + entry + " aside");
        RemoveTree(aside);
    }
}

} // namespace

TEntryUse UnpackBundle(int fd, uint64_t offset, const bundle::THeader& header, const std::string& cacheDir,
                       unsigned uid)
{
    const std::string entry = cacheDir + "/" + EntryName(header);
    const TEntryVerdict verdict = CheckEntry(entry, uid, header.hash);
    if (verdict.state == TEntryVerdict::kWhole)
        return Use(entry, false);
    if (verdict.state == TEntryVerdict::kUntrusted)
        Distrust(entry, verdict.reason);
    // Missing or damaged: unpacked afresh. Holding the lock shared tells a tidy-up
    // that this unpack is alive.
    const TCacheLock writing = TCacheLock::Shared(cacheDir);
    std::string temp = cacheDir + "/" + kUnpackPrefix + EntryName(header) + "-XXXXXX";
    if (!::mkdtemp(temp.data()))
        Fail("cannot unpack the player into " + cacheDir);
    try {
        UnpackInto(fd, offset, header, temp);
        ::chmod(temp.c_str(), 0755);
        return PutInPlace(temp, entry, uid, header.hash);
    } catch (...) {
        RemoveTree(temp);
        throw;
    }
}

void ForgetUse(const TEntryUse& use)
{
    if (use.fresh) {
        // Out of the way first, so no start runs from a half-removed copy.
        const size_t slash = use.path.rfind('/');
        const std::string aside = use.path.substr(0, slash + 1) + kUnpackPrefix + "failed-" +
                                  use.path.substr(slash + 1) + "-" + std::to_string(::getpid());
        if (::rename(use.path.c_str(), aside.c_str()) == 0)
            RemoveTree(aside);
    } else {
        ::utimensat(AT_FDCWD, use.path.c_str(), use.lastUse, AT_SYMLINK_NOFOLLOW);
    }
}

} // namespace portable
