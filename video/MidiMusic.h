#pragma once
#include <memory>

#include "MusicSource.h"
#include "Synthesizer.h"

// A MIDI piece rendered offline by the player's synthesizer as the player's media device
// plays it: the piece ending at its last track's end and, when it loops, starting again
// at once while the last notes ring out. A piece under a tenth of a second plays once.
class TMidiMusic : public TMusicSource {
public:
    // EVideoInputError for a malformed file, or when fluidsynth or a sound font is not
    // installed.
    TMidiMusic(const std::vector<uint8_t>& bytes, bool loop, int32_t sampleRate);
    void Read(float* out, int32_t frames) override;

private:
    std::unique_ptr<TSynthesizer> m_synth;
    bool m_loop = false;
};
