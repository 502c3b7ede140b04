#include "AlbumReader.h"

#include <cstring>

namespace {

uint32_t LoadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string ReadText(const TAlbumFile& file, uint64_t& pos, const char* lengthWhat, const char* what)
{
    uint8_t lengthBytes[4];
    file.ReadExact(pos, lengthBytes, 4, lengthWhat);
    pos += 4;
    const auto length = int32_t(LoadU32(lengthBytes));
    if (length <= 0)
        return {};
    const std::vector<uint8_t> bytes = file.ReadExact(pos, uint64_t(length), what);
    pos += uint64_t(length);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TAlbumContents ReadAlbum(const TAlbumFile& file)
{
    TAlbumContents album;
    if (file.Size() < 8)
        return album;
    uint8_t trailer[8];
    file.ReadExact(file.Size() - 8, trailer, 8, "the album trailer");
    if (LoadU32(trailer + 4) != AlbumMagic)
        return album;
    const uint64_t headerOffset = LoadU32(trailer);

    // The format leaves these unchecked: the end of the file just leaves zeros.
    uint8_t raw[sizeof(TAlbumHeader)];
    file.ReadZeroPadded(headerOffset, raw, sizeof raw);
    std::memcpy(&album.Header, raw, sizeof raw); // little-endian host, packed record

    uint64_t pos = headerOffset + sizeof(TAlbumHeader);
    album.TitleBytes = ReadText(file, pos, "the title's length", "the title");
    album.DescriptionBytes = ReadText(file, pos, "the description's length", "the description");

    // At most 65535 entries (512 KiB), so the table is allocated whatever the file holds.
    album.Photos.resize(album.Header.PhotoCount);
    if (!album.Photos.empty())
        file.ReadZeroPadded(pos, album.Photos.data(), album.Photos.size() * sizeof(TPhotoEntry));
    album.Opened = true;
    return album;
}

std::string MusicExtOf(const TAlbumHeader& header)
{
    return std::string(header.MusicExt, strnlen(header.MusicExt, sizeof header.MusicExt));
}
