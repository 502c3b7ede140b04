#include "PhotoPlacement.h"

#include <algorithm>

namespace {

struct TPart {
    uint64_t Offset;
    uint64_t Size;
    size_t Photo; // the photo's index; the music after the last photo
};

std::string Describe(const TPart& part, size_t photoCount)
{
    const std::string name = part.Photo < photoCount ? "photo " + std::to_string(part.Photo) : "the music";
    return name + " (" + std::to_string(part.Size) + " bytes at offset " + std::to_string(part.Offset) + ")";
}

} // namespace

std::string PhotoPlacementFault(const std::vector<TPhotoEntry>& photos, const TAlbumHeader& header, TPhotoArea area)
{
    std::vector<TPart> parts;
    parts.reserve(photos.size() + 1);
    for (size_t i = 0; i < photos.size(); ++i)
        parts.push_back({photos[i].Offset, photos[i].Size, i});
    if (header.MusicSize > 0)
        parts.push_back({header.MusicOffset, header.MusicSize, photos.size()});

    // An empty photo holds no byte: wherever it points, nothing is read.
    std::erase_if(parts, [](const TPart& p) { return p.Size == 0; });
    for (const TPart& p : parts)
        if (p.Offset < area.Begin || p.Offset > area.End || p.Size > area.End - p.Offset)
            return Describe(p, photos.size()) + " lies outside the part of the file that holds the photos and the "
                   "music (offsets " + std::to_string(area.Begin) + " to " + std::to_string(area.End) +
                   ", between the program and the album header)";

    std::sort(parts.begin(), parts.end(),
              [](const TPart& a, const TPart& b) { return a.Offset != b.Offset ? a.Offset < b.Offset : a.Photo < b.Photo; });
    // Sorted by offset, parts that share no byte follow one another: the first that
    // starts before the one in front of it ends shares bytes with that one.
    for (size_t i = 1; i < parts.size(); ++i) {
        const TPart& before = parts[i - 1];
        const TPart& part = parts[i];
        if (part.Offset < before.Offset + before.Size) {
            const bool tableOrder = before.Photo < part.Photo;
            return Describe(tableOrder ? part : before, photos.size()) + " shares bytes with " +
                   Describe(tableOrder ? before : part, photos.size());
        }
    }
    return {};
}
