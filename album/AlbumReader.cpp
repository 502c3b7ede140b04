#include "AlbumReader.h"

#include <cstring>

#include "AlbumTail.h"
#include "PhotoPlacement.h"
#include "ProgramPart.h"

namespace {

uint32_t LoadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string ReadText(const TAlbumFile& file, uint64_t& pos, const char* lengthWhat, const char* what,
                     int32_t* storedLength = nullptr)
{
    uint8_t lengthBytes[4];
    file.ReadExact(pos, lengthBytes, 4, lengthWhat);
    pos += 4;
    const auto length = int32_t(LoadU32(lengthBytes));
    if (storedLength)
        *storedLength = length;
    if (length <= 0)
        return {};
    const std::vector<uint8_t> bytes = file.ReadExact(pos, uint64_t(length), what);
    pos += uint64_t(length);
    return std::string(bytes.begin(), bytes.end());
}

// The rest of an album read after the title: the description, the photo table, and
// where the photos lie.
void ReadAfterTitle(const TAlbumFile& file, uint64_t pos, TPhotoArea area, TAlbumContents& album)
{
    album.DescriptionBytes = ReadText(file, pos, "the description's length", "the description");
    // At most 65535 entries (512 KiB), so the table is allocated whatever the file holds.
    album.Photos.resize(album.Header.PhotoCount);
    if (!album.Photos.empty())
        file.ReadZeroPadded(pos, album.Photos.data(), album.Photos.size() * sizeof(TPhotoEntry));
    const std::string fault = PhotoPlacementFault(album.Photos, area);
    if (!fault.empty())
        throw EAlbumError(AlbumDamage(file.FileName(), fault));
}

std::string SectionDamage(const TAlbumFile& file, const std::string& what)
{
    return "Album file " + file.FileName() + ": the show section is damaged: " + what;
}

// The show section in front of the header, if its footer is there; where the photos'
// part of the file then ends.
std::optional<TShowSection> ReadShowSection(const TAlbumFile& file, uint64_t headerOffset, uint64_t areaBegin,
                                            uint32_t photoCount, uint64_t& areaEnd)
{
    areaEnd = headerOffset;
    if (headerOffset < areaBegin || headerOffset - areaBegin < ShowFooterBytes || headerOffset > file.Size())
        return std::nullopt;
    uint8_t footer[ShowFooterBytes];
    file.ReadExact(headerOffset - ShowFooterBytes, footer, sizeof footer, "the show section's footer");
    try {
        uint64_t size = 0;
        uint32_t crc = 0;
        uint16_t version = 0;
        if (!ReadShowFooter(footer, size, crc, version))
            return std::nullopt;
        const uint64_t footerAt = headerOffset - ShowFooterBytes;
        if (size > footerAt - areaBegin)
            throw EShowSectionError("its " + std::to_string(size) + " bytes would begin before offset " +
                                    std::to_string(areaBegin) + ", where the album's part of the file begins");
        areaEnd = footerAt - size;
        // A later writer's section: its room stays taken, and the album plays as one
        // without a section, as the players before any section play it.
        if (version > ShowSectionVersion)
            return std::nullopt;
        const std::vector<uint8_t> payload = file.ReadExact(areaEnd, size, "the show section");
        return ParseShowSection(payload.data(), payload.size(), crc, photoCount);
    } catch (const EShowSectionError& e) {
        throw EAlbumError(SectionDamage(file, e.what()));
    }
}

} // namespace

TAlbumContents ReadAlbum(const TAlbumFile& file)
{
    TAlbumContents album;
    const TProgramPart program = FindProgramPart([&file](uint64_t offset, void* buffer, size_t size) {
        return file.ReadZeroPadded(offset, buffer, size) == size;
    });
    uint8_t trailer[8] = {};
    if (file.Size() >= 8)
        file.ReadExact(file.Size() - 8, trailer, 8, "the album trailer");
    if (program.Known) {
        // Whatever follows a player is an album, whole or cut short.
        switch (ClassifyAlbumTail(file.Size(), program.End, trailer)) {
        case TAlbumTail::kNone: return album;
        case TAlbumTail::kIncomplete:
            throw EAlbumError("Album file " + file.FileName() +
                              " is incomplete or damaged: it does not end in a whole album, as an interrupted "
                              "download or copy leaves it; download or copy it again");
        case TAlbumTail::kAlbum: break;
        }
    } else if (file.Size() < 8 || LoadU32(trailer + 4) != AlbumMagic) {
        return album;
    }
    const uint64_t headerOffset = LoadU32(trailer);

    // The format leaves these unchecked: the end of the file just leaves zeros.
    uint8_t raw[sizeof(TAlbumHeader)];
    file.ReadZeroPadded(headerOffset, raw, sizeof raw);
    std::memcpy(&album.Header, raw, sizeof raw); // little-endian host, packed record

    uint64_t pos = headerOffset + sizeof(TAlbumHeader);
    int32_t titleLength = 0;
    album.TitleBytes = ReadText(file, pos, "the title's length", "the title", &titleLength);
    TPhotoArea area{program.Known ? program.End : 0, headerOffset};
    album.Show = ReadShowSection(file, headerOffset, area.Begin, album.Header.PhotoCount, area.End);
    try {
        ReadAfterTitle(file, pos, area, album);
    } catch (const EAlbumError& e) {
        if (titleLength >= 0)
            throw;
        // A negative length stands for an empty title, with nothing after the length;
        // when what follows makes no sense, it is the title's length that is wrong.
        const std::string prefix = AlbumDamage(file.FileName(), "");
        std::string after = e.what();
        if (after.starts_with(prefix))
            after.erase(0, prefix.size());
        throw EAlbumError(AlbumDamage(file.FileName(), "the title's length is negative (" + std::to_string(titleLength) +
                                                           "), and what follows it is no album: " + after));
    }
    album.Opened = true;
    return album;
}

std::string MusicExtOf(const TAlbumHeader& header)
{
    return std::string(header.MusicExt, strnlen(header.MusicExt, sizeof header.MusicExt));
}
