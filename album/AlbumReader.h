#pragma once
#include <string>
#include <vector>

#include "AlbumFile.h"
#include "AlbumFormat.h"

// Everything read from an album when it is opened.
struct TAlbumContents {
    bool Opened = false;          // the trailer's magic was found
    TAlbumHeader Header{};        // all zero when not opened
    std::string TitleBytes;       // as stored
    std::string DescriptionBytes; // as stored
    std::vector<TPhotoEntry> Photos;
};

// Reads the trailer, header, title, description and photo table. No album (wrong
// magic, file shorter than a trailer) gives Opened false and nothing else. The header
// and the table are read with whatever arrives, the end of the file leaving the rest
// zero; a title or description cut short, or a header too close to the end for their
// length fields, throws EAlbumError.
TAlbumContents ReadAlbum(const TAlbumFile& file);

// The music extension as stored: up to the first NUL, at most 10 characters.
std::string MusicExtOf(const TAlbumHeader& header);
