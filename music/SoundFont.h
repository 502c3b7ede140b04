#pragma once
#include <fluidsynth.h>

#include <string>
#include <vector>

// The directories of a QUILLANE_DATA_DIRS list, in order: ':' between them, empty
// parts skipped.
std::vector<std::string> SplitDataDirs(const std::string& list);

// Loads the General MIDI sound font that MIDI music plays with (TimGM6mb — the portable
// player's own first, from the pieces its launcher unpacked (QUILLANE_DATA_DIRS) or
// from ../share beside the running program — else
// fluidsynth's default, else the system's default-GM) into the synthesizer. The player
// and the video export use the same one, so a piece sounds the same in both.
bool LoadMusicSoundFont(fluid_settings_t* settings, fluid_synth_t* synth);

// New synthesizer settings for MIDI music at `sampleRate`, the same for the player and the
// video export so a piece sounds the same in both; null without memory. The caller frees
// them (delete_fluid_settings) after the synthesizer made from them.
fluid_settings_t* NewMusicSynthSettings(double sampleRate);
