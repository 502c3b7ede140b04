/*
 * Turns an opened album into a list of named byte ranges of its file, and streams one such range
 * to a caller's sink. AlbumParts names and bounds-checks every range before returning, so
 * CopyAlbumPart can then read each one in 1 MiB pieces.
 */
#include "AlbumExtract.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* What(const TAlbumPart& part) { return part.Music ? "the music" : "a photo's data"; }

} // namespace

std::vector<TAlbumPart> AlbumParts(const TAlbumFile& file, const TAlbumContents& album)
{
    std::vector<TAlbumPart> parts;
    parts.reserve(album.Photos.size() + 1);
    for (size_t i = 0; i < album.Photos.size(); ++i) {
        char name[32];
        // Three digits, zero padded: photo 7 becomes page-007.jpg; past 999 the number grows
        // wider, still well within the 32-byte buffer.
        std::snprintf(name, sizeof name, "page-%03zu.jpg", i);
        parts.push_back({name, album.Photos[i].Offset, album.Photos[i].Size, false});
    }
    if (album.Header.MusicSize > 0) {
        // The stored extension comes from the album: keep it inside the folder.
        std::string ext = MusicExtOf(album.Header);
        std::erase(ext, '/');
        std::erase(ext, '\0');
        parts.push_back({"music" + ext, album.Header.MusicOffset, album.Header.MusicSize, true});
    }
    for (const TAlbumPart& part : parts)
        file.CheckWithin(part.Offset, part.Size, What(part));
    return parts;
}

void CopyAlbumPart(const TAlbumFile& file, const TAlbumPart& part,
                   const std::function<void(const uint8_t* data, size_t size)>& sink)
{
    // A zero-size part gets an empty buffer, and the loop never runs.
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(part.Size, 1 << 20)));
    for (uint64_t done = 0; done < part.Size;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), part.Size - done));
        file.ReadExact(part.Offset + done, buffer.data(), n, What(part));
        sink(buffer.data(), n);
        done += n;
    }
}
