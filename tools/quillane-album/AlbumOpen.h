#pragma once
#include <string>

#include "AlbumExtract.h"
#include "AlbumReader.h"
#include "ToolSupport.h"

// Opens an album for the inspecting commands: EToolError when it holds none or is damaged.
inline TAlbumContents OpenAlbum(const TAlbumFile& file)
{
    TAlbumContents album;
    try {
        album = ReadAlbum(file);
    } catch (const EAlbumError& e) {
        throw EToolError(e.what());
    }
    if (!album.Opened)
        throw EToolError(file.FileName() + " holds no album");
    return album;
}

inline TAlbumFile* OpenAlbumFile(const std::string& path)
{
    try {
        return new TAlbumFile(path);
    } catch (const EAlbumError& e) {
        throw EToolError(e.what());
    }
}

// The album's photos and music as ranges of the file, each checked to lie within it:
// EToolError naming the first that does not.
inline std::vector<TAlbumPart> OpenAlbumParts(const TAlbumFile& file, const TAlbumContents& album)
{
    try {
        return AlbumParts(file, album);
    } catch (const EAlbumError& e) {
        throw EToolError(e.what());
    }
}
