#pragma once
#include <string>

// Album titles and descriptions are stored as bytes. We write UTF-8; albums made
// with single-byte Windows tools hold Windows-1252. Bytes that are valid UTF-8 are
// taken as they are, anything else is read as Windows-1252 and returned as UTF-8.
std::string AlbumTextToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
