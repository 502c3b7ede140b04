#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AlbumFormat.h"
#include "ShowSection.h"

// Writes an album: the program part, the photos, the optional music, the optional show
// section (ShowSection.h), then the header record, title, description, photo table and trailer, with every offset absolute.
// Bytes go to a sink as they come, so a large album is never held in memory.
// Offsets are 32-bit: anything that would pass 4 GiB throws EAlbumError.
class TAlbumWriter {
public:
    using TSink = std::function<void(const uint8_t* data, size_t size)>;
    explicit TAlbumWriter(TSink sink);

    // The player program; must come before any photo.
    void AppendProgram(const uint8_t* data, size_t size);
    void AddPhoto(const uint8_t* data, size_t size);
    void AddMusic(const uint8_t* data, size_t size);

    // header: PhotoOrder, Interval, MusicExt, EffectCount, Effects and EffectOrder as the
    // album should hold them; MusicOffset, MusicSize and PhotoCount are filled in here.
    // Title and description are written as given (UTF-8 from us). Without a show
    // section the album is byte for byte what it was before the section existed.
    void Finish(TAlbumHeader header, const std::string& title, const std::string& description,
                const TShowSection* show = nullptr);

    uint64_t Position() const { return m_position; }
    const std::vector<TPhotoEntry>& Photos() const { return m_photos; }

private:
    void Write(const void* data, size_t size);
    TSink m_sink;
    uint64_t m_position = 0;
    std::vector<TPhotoEntry> m_photos;
    uint32_t m_musicOffset = 0;
    uint32_t m_musicSize = 0;
    bool m_finished = false;
};

// Size of everything Finish writes after the photos and music (showBytes: the
// serialized show section's, 0 without one).
uint64_t AlbumTailSize(size_t photoCount, size_t titleBytes, size_t descriptionBytes, size_t showBytes = 0);

// A whole album in memory, for tests and small tools.
struct TAlbumParts {
    std::vector<uint8_t> Program;
    std::vector<std::vector<uint8_t>> Photos;
    std::vector<uint8_t> Music;
    TAlbumHeader Header{};
    std::string Title;
    std::string Description;
    std::optional<TShowSection> Show;
};
std::vector<uint8_t> BuildAlbum(const TAlbumParts& parts);

// A header with the usual settings: forward photo order, the given interval, the
// effects in forward order, no music.
TAlbumHeader MakeHeader(uint16_t interval, const std::vector<uint8_t>& effects, uint8_t photoOrder = poForward,
                        uint8_t effectOrder = poForward, const std::string& musicExt = {});
