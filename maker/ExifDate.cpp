#include "ExifDate.h"

#include <QFile>
#include <cstdint>

namespace {

uint32_t Get(const uint8_t* p, int bytes, bool be)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = be ? (v << 8) | p[i] : v | uint32_t(p[i]) << (8 * i);
    return v;
}

// The ASCII value of `tag` in the IFD at `ifd`, or the offset of a sub-IFD when `tag`
// is a pointer (LONG); empty / 0 when absent or out of bounds.
struct TIfdReader {
    const uint8_t* tiff;
    size_t size;
    bool be;

    bool Entry(uint32_t ifd, uint16_t tag, size_t& entry) const
    {
        if (ifd > size || size - ifd < 2)
            return false;
        const uint32_t count = Get(tiff + ifd, 2, be);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
            if (e + 12 > size)
                return false;
            if (Get(tiff + e, 2, be) == tag) {
                entry = e;
                return true;
            }
        }
        return false;
    }
    QString Ascii(uint32_t ifd, uint16_t tag) const
    {
        size_t e = 0;
        if (!Entry(ifd, tag, e) || Get(tiff + e + 2, 2, be) != 2)
            return {};
        const uint32_t n = Get(tiff + e + 4, 4, be);
        const uint32_t at = n <= 4 ? uint32_t(e + 8) : Get(tiff + e + 8, 4, be);
        if (n < 19 || at > size || size - at < n)
            return {};
        return QString::fromLatin1(reinterpret_cast<const char*>(tiff + at), 19);
    }
    uint32_t Pointer(uint32_t ifd, uint16_t tag) const
    {
        size_t e = 0;
        return Entry(ifd, tag, e) ? Get(tiff + e + 8, 4, be) : 0;
    }
};

} // namespace

QDateTime ExifDateTaken(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(128 * 1024);
    const auto* d = reinterpret_cast<const uint8_t*>(head.constData());
    const size_t n = size_t(head.size());
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return {};
    size_t pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const uint8_t marker = d[pos + 1];
        if (marker == 0xDA || marker == 0xD9)
            break;
        const size_t len = size_t(d[pos + 2]) << 8 | d[pos + 3];
        if (len < 2 || pos + 2 + len > n)
            break;
        const uint8_t* seg = d + pos + 4;
        const size_t segLen = len - 2;
        if (marker == 0xE1 && segLen >= 14 && std::equal(seg, seg + 6, "Exif\0\0")) {
            const TIfdReader r{seg + 6, segLen - 6, seg[6] == 'M'};
            if (Get(r.tiff + 2, 2, r.be) != 42)
                return {};
            const uint32_t ifd0 = Get(r.tiff + 4, 4, r.be);
            QString text;
            if (const uint32_t exif = r.Pointer(ifd0, 0x8769))
                text = r.Ascii(exif, 0x9003);
            if (text.isEmpty())
                text = r.Ascii(ifd0, 0x0132);
            return QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        }
        pos += 2 + len;
    }
    return {};
}
