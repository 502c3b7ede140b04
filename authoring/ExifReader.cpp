/*
 * Finds a JPEG's EXIF TIFF block and its ICC profile by walking the marker segments up to the
 * image data. It also reads TIFF directory entries, with every offset bounded by the block's size.
 * ForEachSegment is the shared walker. FindExif stops at the first EXIF APP1 segment and hands it
 * to ExifFromTiff, while JpegIccProfile gathers every numbered ICC piece into one profile.
 * TExifBlock's Get and FindEntry then read values in the block's own byte order.
 */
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
    // A null block, or a directory whose 2-byte entry count would not fit, returns 0, which
    // callers read as not found. A real entry is never at 0, because every entry starts at least 2
    // bytes past its directory.
    if (!Tiff || ifd > Size || Size - ifd < 2)
        return 0;
    const uint32_t count = Get(ifd, 2);
    for (uint32_t i = 0; i < count; ++i) {
        // Each entry is 12 bytes, following the count. The loop stops at the first entry that
        // would run past the block, so a count larger than the block holds reads nothing out of
        // bounds.
        const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
        if (e + 12 > Size)
            break;
        if (Get(e, 2) == tag)
            return e;
    }
    return 0;
}

namespace {

// Calls `segment(marker, bytes, length)` for each marker segment before the image data
// until it returns false.
template <typename F>
void ForEachSegment(const uint8_t* d, size_t n, F segment)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return;
    size_t pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const uint8_t marker = d[pos + 1];
        // Markers without a length field are stepped over: two bytes each, or one byte for a 0xFF
        // fill byte so that the next byte is read as the marker.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xFF) {
            pos += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break; // image data: no metadata after this point
        const size_t len = size_t(d[pos + 2]) << 8 | d[pos + 3];
        // A length under 2 (it counts its own two bytes), or one reaching past the data, ends the
        // walk. The callback gets the segment body after the length field.
        if (len < 2 || pos + 2 + len > n)
            break;
        if (!segment(marker, d + pos + 4, len - 2))
            break;
        pos += 2 + len;
    }
}

} // namespace

TExifBlock ExifFromTiff(const uint8_t* d, size_t n)
{
    if (n >= 6 && std::memcmp(d, "Exif\0\0", 6) == 0)
        d += 6, n -= 6;
    if (n < 8)
        return {};
    // The byte order is taken from the first byte before the II/MM check. A block failing that
    // check, or lacking 42 as its magic number, comes back empty with Tiff null.
    TExifBlock b{d, n, d[0] == 'M', 0};
    if (!(d[0] == 'M' && d[1] == 'M') && !(d[0] == 'I' && d[1] == 'I'))
        return {};
    if (b.Get(2, 2) != 42)
        return {};
    b.Ifd0 = b.Get(4, 4);
    return b;
}

TExifBlock FindExif(const uint8_t* d, size_t n)
{
    TExifBlock block;
    ForEachSegment(d, n, [&](uint8_t marker, const uint8_t* seg, size_t segLen) {
        // segLen >= 14 leaves room for the 6-byte prefix and an 8-byte TIFF header. Returning
        // false ends the walk at the first such segment, even when that segment turns out not to
        // be a valid TIFF block.
        if (marker == 0xE1 && segLen >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            block = ExifFromTiff(seg, segLen);
            return false;
        }
        return true;
    });
    return block;
}

int OrientationOf(const TExifBlock& exif)
{
    const size_t e = exif.FindEntry(exif.Ifd0, 0x0112);
    // Only a SHORT value is read, from the first two bytes of the entry's value field at offset 8.
    // Any other type yields 0, the same as having no tag.
    return e != 0 && exif.Get(e + 2, 2) == 3 ? int(exif.Get(e + 8, 2)) : 0; // SHORT
}

std::vector<uint8_t> JpegIccProfile(const uint8_t* d, size_t n)
{
    // Each piece: "ICC_PROFILE\0", its number (from 1), how many there are, its bytes.
    std::vector<std::vector<uint8_t>> pieces;
    bool broken = false;
    ForEachSegment(d, n, [&](uint8_t marker, const uint8_t* seg, size_t segLen) {
        if (marker != 0xE2 || segLen < 14 || std::memcmp(seg, "ICC_PROFILE\0", 12) != 0)
            return true;
        const size_t number = seg[12], count = seg[13];
        // The first piece found fixes the count. Every later piece must give the same count and a
        // number in 1..count, and must not repeat a number already seen; otherwise the walk stops
        // and the profile is dropped. A count of 0 fails on the first piece.
        if (pieces.empty())
            pieces.resize(count);
        if (number < 1 || number > pieces.size() || count != pieces.size() || !pieces[number - 1].empty()) {
            broken = true;
            return false;
        }
        pieces[number - 1].assign(seg + 14, seg + segLen);
        return true;
    });
    std::vector<uint8_t> profile;
    for (const auto& piece : pieces) {
        // A piece that never arrived, or arrived with no bytes, makes the whole result empty
        // rather than a partial profile.
        if (broken || piece.empty())
            return {};
        profile.insert(profile.end(), piece.begin(), piece.end());
    }
    return profile;
}
