#pragma once
// What an album is taken apart into: its photos as page-000.jpg, page-001.jpg, ... and
// its music as music.EXT, each a range of the album file, copied a piece at a time so
// that no photo is ever held whole.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AlbumFile.h"
#include "AlbumReader.h"

struct TAlbumPart {
    std::string Name; // a plain file name: no '/' and no NUL
    uint64_t Offset = 0;
    uint64_t Size = 0;
    bool Music = false;
};

// The photos in page order, then the music if there is any. Each is checked against
// the file's end first, so that nothing need be written for an album that cannot be
// taken apart whole: EAlbumError names the first that reaches past it.
std::vector<TAlbumPart> AlbumParts(const TAlbumFile& file, const TAlbumContents& album);

// Hands the part's bytes to `sink` in order, at most 1 MiB at a time. EAlbumError when
// the file ends before the part does.
void CopyAlbumPart(const TAlbumFile& file, const TAlbumPart& part,
                   const std::function<void(const uint8_t* data, size_t size)>& sink);
