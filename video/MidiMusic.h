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

    // One pass of the piece, to its last track's end, in frames.
    uint64_t PassFrames() const { return m_synth->LengthFrames(); }
    // Whether it starts again at its end (asked to, and long enough).
    bool Loops() const { return m_loop; }
    // How long the last notes of a pass ring on into the next, as the loop restarts
    // the piece: renders a whole pass and that ring-out, at most `limit` frames of it,
    // so it is for a piece of its own, never read afterwards.
    int64_t RingOutFrames(int64_t limit);
    // Whether some note still sounds where reading stands.
    bool Sounding() const { return m_synth->Playing() || m_synth->Sounding(); }

private:
    std::unique_ptr<TSynthesizer> m_synth;
    bool m_loop = false;
};
