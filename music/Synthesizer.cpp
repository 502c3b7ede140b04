/*
 * Implements TSynthesizer. The constructor parses the MIDI file into m_smf and its tempo info,
 * converts the last track's end into a frame count, then builds settings, synthesizer, sound font
 * and a first player, throwing on the first failure after freeing what it made. Start and Stop
 * drive the player. RenderPiece renders up to m_endFrame and stops there, and RenderRest then lets
 * the synthesizer ring on. Rewind resets the channels and replaces the player.
 */
#include "Synthesizer.h"

#include <algorithm>
#include <new>
#include <string>
#include <type_traits>

#include "MusicLibraries.h"
#include "SoundFont.h"

namespace {

// Loaded already by whoever made a synthesizer.
const TMusicLibraries& Lib()
{
    // Dereferenced unchecked: only called once the constructor has found the libraries.
    return *TMusicLibraries::Get();
}

} // namespace

TSynthesizer::TSynthesizer(const std::vector<uint8_t>& midiFile, int32_t sampleRate) : m_rate(sampleRate)
{
    const TMusicLibraries* lib = TMusicLibraries::Get();
    if (!lib)
        throw ESynthesizerError(std::string("fluidsynth cannot be loaded to render the MIDI music: ") +
                                TMusicLibraries::Error());
    std::string error;
    const std::optional<TMidiInfo> info = ParseMidi(midiFile, m_smf, error);
    if (!info)
        throw ESynthesizerError("the MIDI music cannot be read: " + error);
    m_info = *info;
    // Microseconds to frames, rounded to the nearest: an end at 2,000,000 µs and 44100 Hz gives
    // (2,000,000 × 44100 + 500000) / 1,000,000 = 88200 frames.
    m_endFrame = (m_info.TickToUs(m_info.endTick) * uint64_t(sampleRate) + 500000) / 1000000;
    m_settings = NewMusicSynthSettings(double(sampleRate));
    if (!m_settings)
        throw std::bad_alloc();
    m_synth = lib->new_fluid_synth(m_settings);
    if (!m_synth) {
        // The destructor does not run when a constructor throws, so whatever was already made is
        // freed here.
        Release();
        throw std::bad_alloc();
    }
    if (!LoadMusicSoundFont(m_settings, m_synth)) {
        Release();
        throw ESynthesizerError("no General MIDI sound font is installed (timgm6mb-soundfont) to render the MIDI music");
    }
    if (!NewPlayer()) {
        Release();
        throw std::runtime_error("fluidsynth cannot play the MIDI music");
    }
}

TSynthesizer::~TSynthesizer()
{
    Release();
}

void TSynthesizer::Release()
{
    if (m_player)
        Lib().delete_fluid_player(m_player);
    if (m_synth)
        Lib().delete_fluid_synth(m_synth);
    if (m_settings)
        Lib().delete_fluid_settings(m_settings);
    m_player = nullptr;
    m_synth = nullptr;
    m_settings = nullptr;
}

bool TSynthesizer::NewPlayer()
{
    if (m_player)
        Lib().delete_fluid_player(m_player);
    m_player = Lib().new_fluid_player(m_synth);
    if (!m_player || Lib().fluid_player_add_mem(m_player, m_smf.data(), m_smf.size()) != FLUID_OK)
        return false;
    // The position goes back to zero only when the new player has the file loaded.
    m_pos = 0;
    return true;
}

bool TSynthesizer::Start()
{
    // A second Start while playing leaves the player alone and reports true.
    if (!m_playing && Lib().fluid_player_play(m_player) == FLUID_OK)
        m_playing = true;
    return m_playing;
}

void TSynthesizer::Stop()
{
    if (!m_playing)
        return;
    Lib().fluid_player_stop(m_player);
    Lib().fluid_synth_all_notes_off(m_synth, -1);
    m_playing = false;
}

bool TSynthesizer::Rewind()
{
    Stop();
    const TMusicLibraries& lib = Lib();
    for (int ch = 0; ch < 16; ++ch) {
        lib.fluid_synth_cc(m_synth, ch, 121, 0); // reset all controllers
        lib.fluid_synth_pitch_bend(m_synth, ch, 8192);
        // Channel index 9 is the General MIDI percussion channel, which uses bank 128.
        lib.fluid_synth_bank_select(m_synth, ch, ch == 9 ? 128 : 0);
        lib.fluid_synth_program_change(m_synth, ch, 0);
    }
    return NewPlayer();
}

template <typename TSample>
void TSynthesizer::Write(TSample* out, int32_t frames)
{
    if constexpr (std::is_same_v<TSample, float>)
        Lib().fluid_synth_write_float(m_synth, frames, out, 0, 2, out, 1, 2);
    else
        Lib().fluid_synth_write_s16(m_synth, frames, out, 0, 2, out, 1, 2);
}

template <typename TSample>
int32_t TSynthesizer::Piece(TSample* out, int32_t frames)
{
    // The inner min keeps the subtraction from wrapping once m_pos has reached m_endFrame, so a
    // finished piece renders 0 frames.
    const auto n = int32_t(std::min<uint64_t>(uint64_t(frames), m_endFrame - std::min(m_pos, m_endFrame)));
    if (n > 0)
        Write(out, n);
    m_pos += uint64_t(n);
    // Stop sends the sounding notes into their release; it does nothing when the piece is already
    // stopped.
    if (AtEnd())
        Stop();
    return n;
}

int32_t TSynthesizer::RenderPiece(int16_t* out, int32_t frames)
{
    return Piece(out, frames);
}

int32_t TSynthesizer::RenderPiece(float* out, int32_t frames)
{
    return Piece(out, frames);
}

void TSynthesizer::RenderRest(int16_t* out, int32_t frames)
{
    Write(out, frames);
}

void TSynthesizer::RenderRest(float* out, int32_t frames)
{
    Write(out, frames);
}

bool TSynthesizer::Sounding() const
{
    return Lib().fluid_synth_get_active_voice_count(m_synth) > 0;
}

uint32_t TSynthesizer::PositionMs() const
{
    const uint32_t length = LengthMs();
    // Clamped to the length, and exactly the length at the end: 88200 frames at 44100 Hz read as
    // 2000 ms.
    return AtEnd() ? length : uint32_t(std::min<uint64_t>(m_pos * 1000 / uint64_t(m_rate), length));
}
