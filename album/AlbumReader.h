#pragma once
#include <optional>
#include <string>
#include <vector>

#include "AlbumFile.h"
#include "AlbumFormat.h"
#include "ShowSection.h"

// Everything read from an album when it is opened.
struct TAlbumContents {
    bool Opened = false;          // the trailer's magic was found
    TAlbumHeader Header{};        // all zero when not opened
    std::string TitleBytes;       // as stored
    std::string DescriptionBytes; // as stored
    std::vector<TPhotoEntry> Photos;
    std::optional<TShowSection> Show; // the show section, when the album has one
};

// Reads the trailer, header, title, description and photo table. No album gives Opened
// false and nothing else: a player with nothing behind it, or a file that is no player
// and lacks the trailer's magic. A player followed by anything but a whole album's tail
// (a download cut short) throws EAlbumError saying the file is incomplete. The header
// and the table are read with whatever arrives, the end of the file leaving the rest
// zero; a title or description cut short, or a header too close to the end for their
// length fields, throws EAlbumError, as does a photo lying outside the bytes between
// the program and the header or sharing bytes with another (PhotoPlacement.h). A show
// section (ShowSection.h) is found by its footer just before the header; its bytes
// count as taken, so that no photo may lie in them, and one that breaks any of its
// bounds throws EAlbumError ("Album file X: the show section is damaged: ...").
TAlbumContents ReadAlbum(const TAlbumFile& file);

// The music extension as stored: up to the first NUL, at most 10 characters.
std::string MusicExtOf(const TAlbumHeader& header);
