/*
 * Encodes a manifest as the magic, the bundle hash and the item count. Each item follows as seven
 * 64-bit fields and then its path bytes, and an Xxh64 of all of that closes the encoding. Decoding
 * checks the magic and that closing hash before reading any field. It rejects any count, length or
 * leftover byte that does not fit exactly, and writes the caller's manifest only on success.
 */
#include "EntryManifest.h"

#include "BundleFormat.h"
#include "Xxh64.h"

namespace portable {

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'E', 'N', 'T', 'R', 'Y', '1'};
constexpr uint64_t kContentCheckLimit = 16ull << 20;

void PutU64(std::string& out, uint64_t v)
{
    uint8_t bytes[8];
    bundle::PutU64(bytes, v);
    out.append(reinterpret_cast<const char*>(bytes), 8);
}

// Reads the encoded fields in order; any read past the end makes the whole read fail.
class TReader {
public:
    // Reads bytes[begin, end).
    TReader(const std::string& bytes, size_t begin, size_t end) : m_bytes(bytes), m_pos(begin), m_end(end) {}
    uint64_t U64()
    {
        // A short read gives 0 and fails the reader. Because m_ok never turns true again, callers
        // check Ok() once after a run of reads.
        if (!Need(8))
            return 0;
        const uint64_t v = bundle::GetU64(reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_pos);
        m_pos += 8;
        return v;
    }
    std::string Text(uint64_t size)
    {
        if (!Need(size))
            return {};
        std::string s = m_bytes.substr(m_pos, size_t(size));
        m_pos += size_t(size);
        return s;
    }
    bool Ok() const { return m_ok; }
    size_t Left() const { return m_end - m_pos; }

private:
    bool Need(uint64_t size)
    {
        m_ok = m_ok && size <= Left();
        return m_ok;
    }
    const std::string& m_bytes;
    size_t m_pos, m_end;
    bool m_ok = true;
};

} // namespace

bool ContentChecked(const std::string& path, uint64_t size)
{
    // The size limit comes first, then a prefix match (rfind at 0). For example, "lib/libfoo.so"
    // of 2 MiB is checked, one of 31 MB is not, and anything under "share/" is not.
    if (size > kContentCheckLimit)
        return false;
    for (const char* code : {"bin/", "lib/", "plugins/"})
        if (path.rfind(code, 0) == 0)
            return true;
    return false;
}

std::string EncodeManifest(const TEntryManifest& manifest)
{
    std::string out(kMagic, sizeof kMagic);
    PutU64(out, manifest.bundleHash);
    PutU64(out, manifest.items.size());
    for (const TManifestItem& item : manifest.items) {
        // Kind is packed in bits 0–7, the 32-bit mode in bits 8–39, and the hashed flag in bit 40.
        // Decoding unpacks them with the same shifts.
        PutU64(out, uint64_t(uint8_t(item.kind)) | uint64_t(item.mode) << 8 | uint64_t(item.hashed) << 40);
        PutU64(out, item.size);
        PutU64(out, item.inode);
        PutU64(out, uint64_t(item.ctimeSec));
        PutU64(out, uint64_t(item.ctimeNsec));
        PutU64(out, item.hash);
        PutU64(out, item.path.size());
        out += item.path;
    }
    // The trailing hash covers the magic and every byte after it.
    PutU64(out, Xxh64(out.data(), out.size()));
    return out;
}

bool DecodeManifest(const std::string& bytes, TEntryManifest& manifest)
{
    // The minimum is the magic plus the trailing hash. Anything shorter, or with a different
    // magic, is rejected before hashing.
    if (bytes.size() < sizeof kMagic + 8 || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return false;
    const size_t body = bytes.size() - 8;
    if (Xxh64(bytes.data(), body) != bundle::GetU64(reinterpret_cast<const uint8_t*>(bytes.data()) + body))
        return false;
    TReader in(bytes, sizeof kMagic, body);
    TEntryManifest read;
    read.bundleHash = in.U64();
    const uint64_t count = in.U64();
    // Each item takes at least 56 bytes: a count that cannot fit is damage.
    if (!in.Ok() || count > in.Left() / 56)
        return false;
    read.items.resize(size_t(count));
    for (TManifestItem& item : read.items) {
        const uint64_t packed = in.U64();
        item.kind = char(packed & 0xff);
        item.mode = uint32_t(packed >> 8);
        item.hashed = (packed >> 40) & 1;
        item.size = in.U64();
        item.inode = in.U64();
        item.ctimeSec = int64_t(in.U64());
        item.ctimeNsec = int64_t(in.U64());
        item.hash = in.U64();
        item.path = in.Text(in.U64());
        if (!in.Ok())
            return false;
    }
    // Bytes left after the last item mean damage. The caller's manifest is replaced only here.
    if (in.Left() != 0)
        return false;
    manifest = std::move(read);
    return true;
}

} // namespace portable
