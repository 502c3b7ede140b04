#include "MidiMusic.h"

#include <algorithm>
#include <cstring>

#include "SoundFont.h"
#include "VideoError.h"

TMidiMusic::TMidiMusic(const std::vector<uint8_t>& bytes, bool loop, int32_t sampleRate)
    : m_lib(TMusicLibraries::Get()), m_loop(loop)
{
    if (!m_lib)
        throw EVideoInputError(std::string("fluidsynth cannot be loaded to render the MIDI music: ") +
                               TMusicLibraries::Error());
    std::string error;
    const std::optional<TMidiInfo> info = ParseMidi(bytes, m_smf, error);
    if (!info)
        throw EVideoInputError("the MIDI music cannot be read: " + error);
    m_endFrame = (info->TickToUs(info->endTick) * uint64_t(sampleRate) + 500000) / 1000000;
    m_settings = NewMusicSynthSettings(double(sampleRate));
    if (!m_settings)
        throw std::bad_alloc();
    m_synth = m_lib->new_fluid_synth(m_settings);
    if (!m_synth) {
        m_lib->delete_fluid_settings(m_settings);
        throw std::bad_alloc();
    }
    if (!LoadMusicSoundFont(m_settings, m_synth)) {
        m_lib->delete_fluid_synth(m_synth);
        m_lib->delete_fluid_settings(m_settings);
        throw EVideoInputError("no General MIDI sound font is installed (timgm6mb-soundfont) to render the MIDI music");
    }
    NewPlayer();
}

TMidiMusic::~TMidiMusic()
{
    if (m_player)
        m_lib->delete_fluid_player(m_player);
    m_lib->delete_fluid_synth(m_synth);
    m_lib->delete_fluid_settings(m_settings);
}

void TMidiMusic::NewPlayer()
{
    if (m_player)
        m_lib->delete_fluid_player(m_player);
    m_player = m_lib->new_fluid_player(m_synth);
    if (!m_player || m_lib->fluid_player_add_mem(m_player, m_smf.data(), m_smf.size()) != FLUID_OK ||
        m_lib->fluid_player_play(m_player) != FLUID_OK)
        throw std::runtime_error("fluidsynth cannot play the MIDI music");
    m_pos = 0;
}

void TMidiMusic::Read(float* out, int32_t frames)
{
    int32_t done = 0;
    while (done < frames) {
        if (!m_playing) {
            // The last notes die away; then silence.
            m_lib->fluid_synth_write_float(m_synth, frames - done, out + 2 * done, 0, 2, out + 2 * done, 1, 2);
            return;
        }
        const auto n = int32_t(std::min<uint64_t>(uint64_t(frames - done), m_endFrame - m_pos));
        if (n > 0)
            m_lib->fluid_synth_write_float(m_synth, n, out + 2 * done, 0, 2, out + 2 * done, 1, 2);
        m_pos += uint64_t(n);
        done += n;
        if (m_pos >= m_endFrame) {
            // The piece is over at its last track's end, as in the player.
            m_lib->fluid_player_stop(m_player);
            m_lib->fluid_synth_all_notes_off(m_synth, -1);
            if (m_loop && m_endFrame > 0)
                NewPlayer();
            else
                m_playing = false;
        }
    }
}
