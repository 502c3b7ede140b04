#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the player, the maker and the video export agree on about a music file, as pure
// functions: which pieces start again when they end, and what kind of music a file is
// by its first bytes (never by its name).

// The extension of a file name with its dot, upper-cased: the text from the last dot of
// the last path component ("" when it has none).
std::string UpperExtension(const std::string& fileName);

// A piece named ".mid" (any case) starts again whenever it ends; any other plays once.
bool MusicLoops(const std::string& fileName);

// A Standard MIDI File ("MThd"), also one wrapped in a RIFF "RMID" file.
bool IsMidiMusic(const std::vector<uint8_t>& head);

// The kinds the player's device can play, told by a file's first 64 bytes.
enum class TMusicKind : uint8_t { Unknown, Midi, Wav, Ogg, Opus, Flac, Mp3 };
TMusicKind MusicKindOf(const std::vector<uint8_t>& head);
constexpr size_t kMusicHeadBytes = 64;
