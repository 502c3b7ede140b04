/*
 * Emits an album front to back through a sink, tracking the absolute position so each photo and
 * the music are recorded by where they began. Every byte passes through Write, which checks the 4
 * GiB limit before anything reaches the sink. Finish appends the optional show section, header,
 * title, description, photo table and trailer. BuildAlbum drives the same writer into a vector,
 * and MakeHeader fills a zeroed header.
 */
#include "AlbumWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "AlbumFile.h"

namespace {
// This is 2^32. A position of exactly 4 GiB is allowed, since the last byte written then sits at
// offset 2^32 - 1, the largest a uint32_t holds.
constexpr uint64_t MaxAlbumSize = uint64_t(std::numeric_limits<uint32_t>::max()) + 1;

void StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
} // namespace

TAlbumWriter::TAlbumWriter(TSink sink) : m_sink(std::move(sink)) {}

void TAlbumWriter::Write(const void* data, size_t size)
{
    // Checked before the sink is called, so a rejected write sends nothing out and leaves the
    // position unchanged.
    if (m_position + size > MaxAlbumSize)
        throw EAlbumError("The album would pass 4 GiB, the most its 32-bit offsets can address");
    // Zero-length writes skip the sink, since an empty vector's data() may be null.
    if (size > 0)
        m_sink(static_cast<const uint8_t*>(data), size);
    m_position += size;
}

void TAlbumWriter::AppendProgram(const uint8_t* data, size_t size) { Write(data, size); }

void TAlbumWriter::AddPhoto(const uint8_t* data, size_t size)
{
    // 65535 matches the largest PhotoCount the 16-bit header field can hold.
    if (m_photos.size() >= 65535)
        throw EAlbumError("An album holds at most 65535 photos");
    const uint64_t offset = m_position;
    Write(data, size);
    m_photos.push_back(TPhotoEntry{uint32_t(offset), uint32_t(size)});
}

void TAlbumWriter::AddMusic(const uint8_t* data, size_t size)
{
    const uint64_t offset = m_position;
    Write(data, size);
    m_musicOffset = uint32_t(offset);
    m_musicSize = uint32_t(size);
}

uint64_t AlbumTailSize(size_t photoCount, size_t titleBytes, size_t descriptionBytes, size_t showBytes)
{
    return showBytes + sizeof(TAlbumHeader) + 4 + titleBytes + 4 + descriptionBytes + photoCount * sizeof(TPhotoEntry) + 8;
}

void TAlbumWriter::Finish(TAlbumHeader header, const std::string& title, const std::string& description,
                          const TShowSection* show)
{
    if (m_finished)
        throw EAlbumError("The album is already finished");
    if (title.size() > uint64_t(std::numeric_limits<int32_t>::max()) ||
        description.size() > uint64_t(std::numeric_limits<int32_t>::max()))
        throw EAlbumError("The title or description is too long");
    std::vector<uint8_t> section;
    if (show) {
        if (show->Photos.size() != m_photos.size())
            throw EAlbumError("The show section names " + std::to_string(show->Photos.size()) +
                              " photos, and the album holds " + std::to_string(m_photos.size()));
        try {
            section = SerializeShowSection(*show);
        } catch (const EShowSectionError& e) {
            throw EAlbumError(e.what());
        }
    }
    // The whole tail is sized up front, so the album is rejected before any of it is written
    // rather than partway through. For example, 2 photos, a 5-byte title, no description and no
    // section give 284 + 4 + 5 + 4 + 0 + 16 + 8 = 321 bytes.
    if (m_position + AlbumTailSize(m_photos.size(), title.size(), description.size(), section.size()) > MaxAlbumSize)
        throw EAlbumError("The album would pass 4 GiB, the most its 32-bit offsets can address");
    Write(section.data(), section.size());
    // Fits in 32 bits because the check above kept the whole tail within MaxAlbumSize.
    const uint32_t headerOffset = uint32_t(m_position);
    header.MusicOffset = m_musicOffset;
    header.MusicSize = m_musicSize;
    header.PhotoCount = uint16_t(m_photos.size());
    Write(&header, sizeof header); // packed, little-endian host
    uint8_t length[4];
    StoreU32(length, uint32_t(title.size()));
    Write(length, 4);
    Write(title.data(), title.size());
    StoreU32(length, uint32_t(description.size()));
    Write(length, 4);
    Write(description.data(), description.size());
    if (!m_photos.empty())
        Write(m_photos.data(), m_photos.size() * sizeof(TPhotoEntry));
    uint8_t trailer[8];
    StoreU32(trailer, headerOffset);
    StoreU32(trailer + 4, AlbumMagic);
    Write(trailer, 8);
    m_finished = true;
}

std::vector<uint8_t> BuildAlbum(const TAlbumParts& parts)
{
    std::vector<uint8_t> out;
    TAlbumWriter writer([&out](const uint8_t* data, size_t size) { out.insert(out.end(), data, data + size); });
    writer.AppendProgram(parts.Program.data(), parts.Program.size());
    for (const auto& photo : parts.Photos)
        writer.AddPhoto(photo.data(), photo.size());
    if (!parts.Music.empty())
        writer.AddMusic(parts.Music.data(), parts.Music.size());
    writer.Finish(parts.Header, parts.Title, parts.Description, parts.Show ? &*parts.Show : nullptr);
    return out;
}

TAlbumHeader MakeHeader(uint16_t interval, const std::vector<uint8_t>& effects, uint8_t photoOrder,
                        uint8_t effectOrder, const std::string& musicExt)
{
    TAlbumHeader h{};
    h.PhotoOrder = photoOrder;
    h.Interval = interval;
    // An extension of 10 or more bytes fills the field with no NUL. MusicExtOf reads it with
    // strnlen, so it still yields at most 10 characters.
    std::memcpy(h.MusicExt, musicExt.data(), std::min(musicExt.size(), sizeof h.MusicExt));
    h.EffectCount = uint8_t(std::min<size_t>(effects.size(), 255));
    if (h.EffectCount > 0) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(h.Effects, effects.data(), h.EffectCount);
    h.EffectOrder = effectOrder;
    return h;
}
