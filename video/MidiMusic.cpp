#include "MidiMusic.h"

#include "VideoError.h"

TMidiMusic::TMidiMusic(const std::vector<uint8_t>& bytes, bool loop, int32_t sampleRate) : m_loop(loop)
{
    try {
        m_synth = std::make_unique<TSynthesizer>(bytes, sampleRate);
    } catch (const ESynthesizerError& e) {
        throw EVideoInputError(e.what());
    }
    if (!m_synth->Start())
        throw std::runtime_error("fluidsynth cannot play the MIDI music");
}

void TMidiMusic::Read(float* out, int32_t frames)
{
    int32_t done = 0;
    while (done < frames) {
        if (!m_synth->Playing()) {
            // The last notes die away; then silence.
            m_synth->RenderRest(out + 2 * done, frames - done);
            return;
        }
        done += m_synth->RenderPiece(out + 2 * done, frames - done);
        // Over at its last track's end, as in the player; an empty piece does not loop.
        if (!m_synth->Playing() && m_loop && m_synth->LengthFrames() > 0 &&
            !(m_synth->Rewind() && m_synth->Start()))
            throw std::runtime_error("fluidsynth cannot play the MIDI music");
    }
}
