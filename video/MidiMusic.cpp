#include "MidiMusic.h"

#include <algorithm>
#include <vector>

#include "VideoError.h"

namespace {

// A piece shorter than this plays once even where MIDI loops: repeated ten or more
// times a second it is a buzz, not a tune, and every pass costs a new fluidsynth
// player (a piece of one sample would start 48,000 of them for each second of video).
constexpr uint64_t ShortestLoopMs = 100;

} // namespace

TMidiMusic::TMidiMusic(const std::vector<uint8_t>& bytes, bool loop, int32_t sampleRate)
{
    try {
        m_synth = std::make_unique<TSynthesizer>(bytes, sampleRate);
    } catch (const ESynthesizerError& e) {
        throw EVideoInputError(e.what());
    }
    if (!m_synth->Start())
        throw std::runtime_error("fluidsynth cannot play the MIDI music");
    m_loop = loop && m_synth->LengthFrames() * 1000 >= ShortestLoopMs * uint64_t(sampleRate);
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
        // Over at its last track's end, as in the player.
        if (!m_synth->Playing() && m_loop && !(m_synth->Rewind() && m_synth->Start()))
            throw std::runtime_error("fluidsynth cannot play the MIDI music");
    }
}

int64_t TMidiMusic::RingOutFrames(int64_t limit)
{
    constexpr int32_t Chunk = 4096;
    std::vector<float> buffer(size_t(Chunk) * 2);
    while (m_synth->Playing())
        m_synth->RenderPiece(buffer.data(), Chunk);
    // What Read does at the end of a looping pass, without starting the next.
    if (!m_synth->Rewind())
        throw std::runtime_error("fluidsynth cannot play the MIDI music");
    int64_t frames = 0;
    for (; frames < limit && m_synth->Sounding(); frames += Chunk)
        m_synth->RenderRest(buffer.data(), Chunk);
    return std::min(frames, limit);
}
