#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What of a player file goes into an album: the whole file, except that a portable
// player leaves out the pieces that the album does not need (its soundfont, when the
// album's music is not MIDI). A piece of a role it does not know is kept. A file that
// carries no bundle is taken whole.

// The album's program made of the player file's bytes.
std::vector<uint8_t> AlbumProgram(const std::vector<uint8_t>& player, bool midiMusic);

// Its size, reading the player file's headers only; EFileError when it cannot be read.
uint64_t AlbumProgramSize(const std::string& playerPath, bool midiMusic);
