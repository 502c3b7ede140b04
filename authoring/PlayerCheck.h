#pragma once
#include <cstdint>
#include <string>

// The one check of the program an album is appended to, for quillane-album and the
// maker alike, before anything is written: a regular file of at most MaxAlbumBytes, an
// ELF executable for this machine that carries the Quillane player's mark (PlayerNote.h)
// and no album yet. Reads its headers only. Returns its size; EAuthoringError or
// EFileError, naming the file and what is wrong with it.
uint64_t CheckPlayer(const std::string& path);
