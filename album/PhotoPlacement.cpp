#include "PhotoPlacement.h"

#include <algorithm>

namespace {

struct TPart {
    uint64_t Offset;
    uint64_t Size;
    size_t Photo;
};

std::string Describe(const TPart& part)
{
    return "photo " + std::to_string(part.Photo) + " (" + std::to_string(part.Size) + " bytes at offset " +
           std::to_string(part.Offset) + ")";
}

} // namespace

std::string PhotoPlacementFault(const std::vector<TPhotoEntry>& photos, TPhotoArea area)
{
    std::vector<TPart> parts;
    parts.reserve(photos.size());
    for (size_t i = 0; i < photos.size(); ++i)
        if (photos[i].Size > 0) // an empty photo holds no byte: wherever it points, nothing is read
            parts.push_back({photos[i].Offset, photos[i].Size, i});

    for (const TPart& p : parts)
        if (p.Offset < area.Begin || p.Offset > area.End || p.Size > area.End - p.Offset)
            return Describe(p) + " lies outside the part of the file that holds the photos (offsets " +
                   std::to_string(area.Begin) + " to " + std::to_string(area.End) +
                   ", between the program and the album header)";

    std::sort(parts.begin(), parts.end(),
              [](const TPart& a, const TPart& b) { return a.Offset != b.Offset ? a.Offset < b.Offset : a.Photo < b.Photo; });
    // Sorted by offset, photos that share no byte follow one another: the first that
    // starts before the one in front of it ends shares bytes with that one.
    for (size_t i = 1; i < parts.size(); ++i) {
        const TPart& before = parts[i - 1];
        const TPart& part = parts[i];
        if (part.Offset < before.Offset + before.Size) {
            const bool tableOrder = before.Photo < part.Photo;
            return Describe(tableOrder ? part : before) + " shares bytes with " + Describe(tableOrder ? before : part);
        }
    }
    return {};
}
