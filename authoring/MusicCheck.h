#pragma once
#include <cstdint>
#include <string>

// What an album stores of a piece of music that passed CheckMusic.
struct TMusicFacts {
    std::string Extension; // with its dot, as the album stores it
    uint64_t Size = 0;
    bool Midi = false; // played through the soundfont
};

// The one check of a piece of music an author picks, for quillane-album and the maker
// alike, before anything is written: a regular file of at most MaxMusicBytes, with an
// extension the album can store, holding music the player plays, told by its first
// bytes as the player tells it (MusicKindOf). EAuthoringError or EFileError, naming the
// file and what is wrong with it.
TMusicFacts CheckMusic(const std::string& path);

// The music file's extension as the album stores it (with the dot), or EAuthoringError.
std::string MusicExtension(const std::string& musicPath);
