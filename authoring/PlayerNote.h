#pragma once
#include <cstdint>

// The mark of a Quillane player: an ELF note, owner "Quillane", of this type, that the
// player and the portable player's launcher carry (PlayerNote.cpp is compiled into each
// of them) and CheckPlayer looks for. A note survives stripping and renaming, and is
// found in the program's first pages without reading the rest.
constexpr char PlayerNoteOwner[] = "Quillane";
constexpr uint32_t PlayerNoteType = 0x51a1;
constexpr uint32_t PlayerNoteVersion = 1; // the note's contents: one 32-bit version
