#include "ExifReader.h"

#include <cstring>

uint32_t TExifBlock::Get(size_t at, int bytes) const
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = BigEndian ? (v << 8) | Tiff[at + size_t(i)] : v | uint32_t(Tiff[at + size_t(i)]) << (8 * i);
    return v;
}

size_t TExifBlock::FindEntry(uint32_t ifd, uint16_t tag) const
{
    if (!Tiff || ifd > Size || Size - ifd < 2)
        return 0;
    const uint32_t count = Get(ifd, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
        if (e + 12 > Size)
            break;
        if (Get(e, 2) == tag)
            return e;
    }
    return 0;
}

TExifBlock FindExif(const uint8_t* d, size_t n)
{
    TExifBlock block;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return block;
    size_t pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const uint8_t marker = d[pos + 1];
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xFF) {
            pos += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break; // image data: no metadata after this point
        const size_t len = size_t(d[pos + 2]) << 8 | d[pos + 3];
        if (len < 2 || pos + 2 + len > n)
            break;
        const uint8_t* seg = d + pos + 4;
        const size_t segLen = len - 2;
        if (marker == 0xE1 && segLen >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            TExifBlock b{seg + 6, segLen - 6, seg[6] == 'M', 0};
            if (!b.BigEndian && !(seg[6] == 'I' && seg[7] == 'I'))
                return block;
            if (b.Get(2, 2) != 42)
                return block;
            b.Ifd0 = b.Get(4, 4);
            return b;
        }
        pos += 2 + len;
    }
    return block;
}
