#pragma once
#include "MidiFile.h"
#include "MusicLibraries.h"
#include "MusicSource.h"

// A Standard MIDI File rendered offline by fluidsynth as the player's media device
// plays it: the same sound font and gain, the piece ending at its last track's end
// and, when it loops, starting again at once while the last notes ring out.
class TMidiMusic : public TMusicSource {
public:
    // EVideoInputError for a malformed file, or when fluidsynth or a sound font is not
    // installed.
    TMidiMusic(const std::vector<uint8_t>& bytes, bool loop, int32_t sampleRate);
    ~TMidiMusic() override;
    void Read(float* out, int32_t frames) override;

private:
    void NewPlayer();

    const TMusicLibraries* m_lib;
    std::vector<uint8_t> m_smf;
    bool m_loop;
    bool m_playing = true;
    uint64_t m_endFrame = 0;
    uint64_t m_pos = 0; // frames since the piece last started
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
};
