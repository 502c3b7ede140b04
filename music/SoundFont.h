#pragma once
#include <fluidsynth.h>

// Loads the General MIDI sound font that MIDI music plays with (TimGM6mb — the portable
// player's own first, from ../share beside the running program — else
// fluidsynth's default, else the system's default-GM) into the synthesizer. The player
// and the video export use the same one, so a piece sounds the same in both.
bool LoadMusicSoundFont(fluid_settings_t* settings, fluid_synth_t* synth);
