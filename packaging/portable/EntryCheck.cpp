/*
 * Decides whether an entry may be run by comparing it with its manifest. First the entry and its
 * manifest must be private to the user. Then the manifest is read and decoded, and each listed
 * item is stat'ed without following links. Only when that metadata shows no damage are the checked
 * files' contents hashed. While an item is damaged, the loop keeps going through the rest of the
 * list, so a later item open to others still makes the verdict untrusted.
 */
#include "EntryCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "EntryManifest.h"
#include "Xxh64.h"

namespace portable {

namespace {

// Closes the descriptor it holds.
class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The whole of an open file, read from its start; false on a read error or past `limit`.
template <class Consume>
bool ReadAll(int fd, std::vector<char>& buffer, uint64_t limit, Consume consume)
{
    // The read uses pread from a running offset, so the descriptor's own position is neither used
    // nor moved.
    uint64_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        offset += uint64_t(n);
        // This is checked before consume, so bytes past the limit are never hashed or kept. With
        // limit item.size, a file that is longer than its listed size fails here.
        if (offset > limit)
            return false;
        consume(buffer.data(), size_t(n));
    }
}

// The path of the first of `contents` whose bytes do not match their check sum, or empty.
std::string FirstDamaged(int dir, const std::vector<const TManifestItem*>& contents)
{
    std::vector<char> buffer(256 * 1024);
    for (const TManifestItem* checked : contents) {
        const TManifestItem& item = *checked;
        // A file that cannot be opened (gone, or a symbolic link under O_NOFOLLOW) counts as
        // damaged, the same as a read error or a wrong hash. Only the first such path is returned.
        const TFd file(::openat(dir, item.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        TXxh64 hash;
        if (file.Get() < 0 ||
            !ReadAll(file.Get(), buffer, item.size, [&hash](const char* p, size_t n) { hash.Add(p, n); }) ||
            hash.Value() != item.hash)
            return item.path;
    }
    return {};
}

TEntryVerdict Verdict(TEntryVerdict::EState state, std::string reason)
{
    return {state, std::move(reason)};
}

} // namespace

std::string WhyNotPrivate(const struct stat& st, unsigned uid)
{
    if (st.st_uid != uid)
        return "owned by another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "open to other users";
    return {};
}

TEntryVerdict CheckEntry(const std::string& entry, unsigned uid, uint64_t bundleHash)
{
    const TFd dir(::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) {
        // Only ENOENT means missing. Any other failure, such as a link or a plain file in the
        // entry's place, is damage and leads to a fresh unpack.
        if (errno == ENOENT)
            return Verdict(TEntryVerdict::kMissing, "not there");
        return Verdict(TEntryVerdict::kDamaged, std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(dir.Get(), &st) != 0)
        return Verdict(TEntryVerdict::kDamaged, std::string("cannot be read: ") + std::strerror(errno));
    // Ownership of the entry is settled before anything inside it is opened.
    if (std::string why = WhyNotPrivate(st, uid); !why.empty())
        return Verdict(TEntryVerdict::kUntrusted, why);

    const TFd list(::openat(dir.Get(), kManifestName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (list.Get() < 0)
        return Verdict(TEntryVerdict::kDamaged, "it has no list of its files (its unpack was cut short, or an "
                                                "older launcher made it)");
    if (::fstat(list.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Verdict(TEntryVerdict::kDamaged, "its list of files is not a file");
    if (std::string why = WhyNotPrivate(st, uid); !why.empty())
        return Verdict(TEntryVerdict::kUntrusted, std::string(kManifestName) + ": " + why);
    std::vector<char> buffer(256 * 1024);
    std::string bytes;
    TEntryManifest manifest;
    // The manifest is read up to 64 MiB. A longer file is treated as damaged rather than read into
    // memory.
    if (!ReadAll(list.Get(), buffer, 64ull << 20, [&bytes](const char* p, size_t n) { bytes.append(p, n); }) ||
        !DecodeManifest(bytes, manifest))
        return Verdict(TEntryVerdict::kDamaged, "its list of files is damaged");
    if (manifest.bundleHash != bundleHash)
        return Verdict(TEntryVerdict::kDamaged, "it holds another bundle");

    std::string damage;
    std::vector<const TManifestItem*> contents;
    for (const TManifestItem& item : manifest.items) {
        // A missing item records damage, but the loop goes on. Later items still get their privacy
        // check, which can turn the verdict into untrusted.
        if (::fstatat(dir.Get(), item.path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (damage.empty())
                damage = item.path + " is missing";
            continue;
        }
        const bool isDir = item.kind == 'd';
        if (isDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
            if (damage.empty())
                damage = item.path + (isDir ? " is no longer a directory" : " is no longer a plain file");
            continue;
        }
        if (std::string why = WhyNotPrivate(st, uid); !why.empty())
            return Verdict(TEntryVerdict::kUntrusted, item.path + ": " + why);
        // Directories need no size check. After the first damage, the remaining files are only
        // checked for privacy.
        if (isDir || !damage.empty())
            continue;
        if (uint64_t(st.st_size) != item.size)
            damage = item.path + " has " + std::to_string(st.st_size) + " bytes, not " + std::to_string(item.size);
        else if (st.st_ino != item.inode || st.st_ctim.tv_sec != item.ctimeSec || st.st_ctim.tv_nsec != item.ctimeNsec)
            damage = item.path + " was changed after it was unpacked";
        else if (item.hashed)
            contents.push_back(&item);
    }
    if (!damage.empty())
        return Verdict(TEntryVerdict::kDamaged, damage);
    // Last, as it is the costly part: what the metadata cannot show (damage on the disk).
    if (const std::string damaged = FirstDamaged(dir.Get(), contents); !damaged.empty())
        return Verdict(TEntryVerdict::kDamaged, damaged + " is damaged (its contents do not match)");
    // A whole entry carries an empty reason.
    return Verdict(TEntryVerdict::kWhole, {});
}

} // namespace portable
