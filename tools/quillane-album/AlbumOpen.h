#pragma once
#include <string>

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
