// The media device over SDL2_mixer. MIDI does not go through SDL2_mixer's own MIDI
// support: for MIDI that reports no length or position, cannot rewind, resumes
// mid-piece after a halt and signals the end seconds after the last note. Instead the
// device drives fluidsynth's player itself, renders the synthesizer through the mixer's
// music hook, and counts the frames it renders: the piece ends exactly at the end of its
// last track, position and length come from the file's tempo map, and rewinding starts
// a fresh player. Every other kind (WAV, OGG, MP3, FLAC, Opus) is Mix_Music.
#include "MediaDevice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "AudioQuiet.h"
#include "MidiFile.h"
#include "MusicLibraries.h"
#include "SoundFont.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChunk = 1024; // frames per mixing call: 23 ms, the longest restart delay
constexpr size_t kMaxMidiBytes = 16u << 20;

// The process's audio output, opened by the first device and closed by the last.
std::mutex g_audioMutex;
int g_audioUsers = 0;

bool TryOpenAudio(const TMusicLibraries& lib)
{
    if (lib.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (lib.Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kChunk, nullptr, 0) == 0)
            return true;
        lib.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return false;
}

bool AcquireAudio(const TMusicLibraries& lib)
{
    std::lock_guard<std::mutex> lock(g_audioMutex);
    if (g_audioUsers > 0) {
        ++g_audioUsers;
        return true;
    }
    SilenceAudioLibraries();
    lib.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool ok = TryOpenAudio(lib);
    if (!ok) {
        // No sound card: play into the void, so the music controls still behave.
        lib.SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ok = TryOpenAudio(lib);
    }
    if (ok)
        ++g_audioUsers;
    return ok;
}

void ReleaseAudio(const TMusicLibraries& lib)
{
    std::lock_guard<std::mutex> lock(g_audioMutex);
    if (--g_audioUsers == 0) {
        lib.Mix_CloseAudio();
        lib.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool IsRegularFile(const std::string& name)
{
    struct stat st;
    return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadHead(const std::string& name, std::vector<uint8_t>& data, size_t max)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    // Grown as the file goes: a small piece never costs the whole limit in memory.
    data.clear();
    char buffer[64 * 1024];
    while (data.size() < max && in) {
        in.read(buffer, std::streamsize(std::min(sizeof buffer, max - data.size())));
        data.insert(data.end(), buffer, buffer + in.gcount());
    }
    return !in.bad();
}

// The kind of a non-MIDI music file by its first bytes; MUS_NONE when unknown. Naming
// the type ourselves keeps SDL2_mixer from guessing by the file's extension (random
// bytes named .mid "load" there).
Mix_MusicType SniffMusicType(const std::vector<uint8_t>& h)
{
    auto at = [&](size_t off, const char* tag) {
        const size_t n = std::strlen(tag);
        return h.size() >= off + n && std::memcmp(h.data() + off, tag, n) == 0;
    };
    if (at(0, "RIFF") && at(8, "WAVE"))
        return MUS_WAV;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return MUS_WAV;
    if (at(0, "OggS"))
        return at(28, "OpusHead") ? MUS_OPUS : MUS_OGG;
    if (at(0, "fLaC"))
        return MUS_FLAC;
    if (at(0, "ID3"))
        return MUS_MP3;
    if (h.size() >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) != 0)
        return MUS_MP3;
    return MUS_NONE;
}

// Only one device can own the mixer's music stream at a time.
std::mutex g_ownerMutex;
const void* g_owner = nullptr;

bool ClaimMusic(const void* who)
{
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    if (g_owner)
        return false;
    g_owner = who;
    return true;
}

void ReleaseMusic(const void* who)
{
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    if (g_owner == who)
        g_owner = nullptr;
}

class TSdlMediaDevice;
// The device whose Mix_Music is playing, for the mixer's finished-hook.
TSdlMediaDevice* g_finishTarget = nullptr;

class TSdlMediaDevice final : public IMediaDevice {
public:
    ~TSdlMediaDevice() override { Close(); }

    bool Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink) override
    {
        Close();
        if (!IsRegularFile(fileName))
            return false;
        std::vector<uint8_t> head;
        if (!ReadHead(fileName, head, 64))
            return false;
        const bool riffMidi = head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
                              std::memcmp(head.data() + 8, "RMID", 4) == 0;
        const bool midi = IsMidiData(head) || riffMidi;
        const Mix_MusicType type = midi ? MUS_NONE : SniffMusicType(head);
        if (!midi && type == MUS_NONE)
            return false;
        // Without the music libraries there is no device, as without a sound server.
        m_lib = TMusicLibraries::Get();
        if (!m_lib)
            return false;
        if (!ClaimMusic(this))
            return false;
        if (!AcquireAudio(*m_lib)) {
            ReleaseMusic(this);
            return false;
        }
        m_audio = true;
        m_sink = std::move(sink);
        const bool ok = midi ? OpenMidi(fileName) : OpenMusic(fileName, type);
        if (!ok) {
            Close();
            return false;
        }
        PostNotice(); // the open has completed
        return true;
    }

    bool Play() override
    {
        if (m_midi)
            return MidiPlay();
        if (m_music)
            return MusicPlay();
        return false;
    }

    bool Stop() override
    {
        if (m_midi)
            return MidiStop();
        if (m_music)
            return MusicStop();
        return false;
    }

    bool SeekToStart() override
    {
        if (m_midi)
            return MidiRewind();
        if (m_music)
            return MusicRewind();
        return false;
    }

    bool Status(TStatusItem item, uint32_t& value) override
    {
        if (m_midi)
            return MidiStatus(item, value);
        if (m_music)
            return MusicStatus(item, value);
        return false;
    }

    void Close() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sink.reset();
        }
        if (m_midi) {
            m_lib->Mix_HookMusic(nullptr, nullptr); // returns once the hook can no longer run
            CloseMidi();
        }
        if (m_music) {
            {
                std::lock_guard<std::mutex> lock(g_ownerMutex);
                g_finishTarget = nullptr;
            }
            m_lib->Mix_HookMusicFinished(nullptr);
            m_lib->Mix_HaltMusic();
            m_lib->Mix_FreeMusic(m_music);
            m_music = nullptr;
        }
        if (m_audio) {
            ReleaseAudio(*m_lib);
            m_audio = false;
            ReleaseMusic(this);
        }
    }

private:
    // Called with m_mutex held, from any thread.
    void PostNoticeLocked()
    {
        if (m_sink)
            m_sink->Post();
    }
    void PostNotice()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PostNoticeLocked();
    }

    // ---- MIDI through fluidsynth ----

    bool OpenMidi(const std::string& fileName)
    {
        std::vector<uint8_t> data;
        if (!ReadHead(fileName, data, kMaxMidiBytes + 1) || data.size() > kMaxMidiBytes)
            return false;
        std::string error;
        auto info = ParseMidi(data, m_smf, error);
        if (!info)
            return false;
        m_info = *info;
        int rate = kRate, channels = 2;
        Uint16 format = 0;
        if (!m_lib->Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels != 2)
            return false;
        m_rate = rate;
        m_endFrame = (m_info.TickToUs(m_info.endTick) * uint64_t(rate) + 500000) / 1000000;

        m_settings = NewMusicSynthSettings(double(rate));
        if (!m_settings)
            return false;
        m_synth = m_lib->new_fluid_synth(m_settings);
        if (!m_synth || !LoadMusicSoundFont(m_settings, m_synth))
            return false;
        m_midi = true;
        if (!NewPlayer())
            return false;
        m_lib->Mix_HookMusic(&TSdlMediaDevice::MidiHook, this);
        return true;
    }

    // A fresh player at the start of the piece; with m_mutex held (or before the hook).
    bool NewPlayer()
    {
        if (m_player)
            m_lib->delete_fluid_player(m_player);
        m_player = m_lib->new_fluid_player(m_synth);
        if (!m_player || m_lib->fluid_player_add_mem(m_player, m_smf.data(), m_smf.size()) != FLUID_OK)
            return false;
        m_pos = 0;
        return true;
    }

    void CloseMidi()
    {
        if (m_player)
            m_lib->delete_fluid_player(m_player);
        if (m_synth)
            m_lib->delete_fluid_synth(m_synth);
        if (m_settings)
            m_lib->delete_fluid_settings(m_settings);
        m_player = nullptr;
        m_synth = nullptr;
        m_settings = nullptr;
        m_midi = false;
        m_playing = false;
        m_smf.clear();
    }

    // The audio thread's mixing call: the piece up to its end, then the synthesizer
    // alone, so the last notes ring out while the UI thread decides what comes next.
    static void MidiHook(void* self, Uint8* stream, int len)
    {
        static_cast<TSdlMediaDevice*>(self)->Render(reinterpret_cast<int16_t*>(stream), len / 4);
    }

    void Render(int16_t* out, int frames)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int done = 0;
        if (m_playing && m_player) {
            const int n = int(std::min<uint64_t>(uint64_t(frames), m_endFrame - m_pos));
            if (n > 0)
                m_lib->fluid_synth_write_s16(m_synth, n, out, 0, 2, out, 1, 2);
            m_pos += uint64_t(n);
            done = n;
            if (m_pos >= m_endFrame) {
                // The end of the last track: the piece is over here, not when the
                // player decides (it runs on for seconds after the end).
                m_lib->fluid_player_stop(m_player);
                m_lib->fluid_synth_all_notes_off(m_synth, -1);
                m_playing = false;
                PostNoticeLocked();
            }
        }
        // Once the last voice has died away the mixer's silence stands as it is, so a
        // stopped piece costs no synthesis.
        if (done < frames && m_synth && (done > 0 || m_lib->fluid_synth_get_active_voice_count(m_synth) > 0))
            m_lib->fluid_synth_write_s16(m_synth, frames - done, out + 2 * done, 0, 2, out + 2 * done, 1, 2);
    }

    bool MidiPlay()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_playing) {
            PostNoticeLocked(); // the running play is superseded
            return true;
        }
        if (m_pos >= m_endFrame) {
            PostNoticeLocked(); // nothing left to play: complete at once
            return true;
        }
        if (m_lib->fluid_player_play(m_player) != FLUID_OK)
            return false;
        m_playing = true;
        return true;
    }

    bool MidiStop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing)
            return true;
        m_lib->fluid_player_stop(m_player);
        m_lib->fluid_synth_all_notes_off(m_synth, -1);
        m_playing = false;
        PostNoticeLocked(); // the running play is aborted
        return true;
    }

    bool MidiRewind()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Seeking ends a running play without a notice: the caller is about to play
        // on from the start.
        if (m_playing) {
            m_lib->fluid_player_stop(m_player);
            m_lib->fluid_synth_all_notes_off(m_synth, -1);
            m_playing = false;
        }
        // Controllers and programs back to their defaults, as at the first start;
        // sounding notes keep their release so a loop restarts without a click.
        for (int ch = 0; ch < 16; ++ch) {
            m_lib->fluid_synth_cc(m_synth, ch, 121, 0);
            m_lib->fluid_synth_pitch_bend(m_synth, ch, 8192);
            m_lib->fluid_synth_bank_select(m_synth, ch, ch == 9 ? 128 : 0);
            m_lib->fluid_synth_program_change(m_synth, ch, 0);
        }
        return NewPlayer();
    }

    bool MidiStatus(TStatusItem item, uint32_t& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t length = m_info.LengthMs();
        switch (item) {
        case TStatusItem::Length:
            value = length;
            return true;
        case TStatusItem::Position:
            value = m_pos >= m_endFrame ? length : uint32_t(std::min<uint64_t>(m_pos * 1000 / uint64_t(m_rate), length));
            return true;
        case TStatusItem::Mode:
            value = m_playing ? MODE_PLAY : MODE_STOP;
            return true;
        }
        return false;
    }

    // ---- everything else through Mix_Music ----

    bool OpenMusic(const std::string& fileName, Mix_MusicType type)
    {
        SDL_RWops* rw = m_lib->SDL_RWFromFile(fileName.c_str(), "rb");
        if (!rw)
            return false;
        m_music = m_lib->Mix_LoadMUSType_RW(rw, type, 1);
        if (!m_music)
            return false;
        m_started = m_paused = false;
        m_atEnd = false;
        {
            std::lock_guard<std::mutex> lock(g_ownerMutex);
            g_finishTarget = this;
        }
        m_lib->Mix_HookMusicFinished(&TSdlMediaDevice::MusicFinished);
        return true;
    }

    // Runs on the audio thread when the music plays to its end.
    static void MusicFinished()
    {
        std::lock_guard<std::mutex> lock(g_ownerMutex);
        if (!g_finishTarget)
            return;
        std::lock_guard<std::mutex> inner(g_finishTarget->m_mutex);
        g_finishTarget->m_atEnd = true;
        g_finishTarget->PostNoticeLocked();
    }

    bool MusicPlay()
    {
        bool atEnd;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            atEnd = m_atEnd;
        }
        if (atEnd) {
            PostNotice(); // at the end, playing on completes at once
            return true;
        }
        if (m_started && !m_paused) {
            PostNotice();
            return true;
        }
        if (m_started) {
            m_lib->Mix_ResumeMusic();
            m_paused = false;
            return true;
        }
        if (m_lib->Mix_PlayMusic(m_music, 0) != 0)
            return false;
        m_started = true;
        m_paused = false;
        return true;
    }

    bool MusicStop()
    {
        if (!m_started || m_paused || Playing() == false)
            return true;
        m_lib->Mix_PauseMusic();
        m_paused = true;
        PostNotice();
        return true;
    }

    bool MusicRewind()
    {
        if (m_started) {
            m_lib->Mix_HookMusicFinished(nullptr);
            m_lib->Mix_HaltMusic();
            m_lib->Mix_HookMusicFinished(&TSdlMediaDevice::MusicFinished);
        }
        m_started = m_paused = false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_atEnd = false;
        return true;
    }

    bool Playing()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started && !m_paused && !m_atEnd;
    }

    bool MusicStatus(TStatusItem item, uint32_t& value)
    {
        switch (item) {
        case TStatusItem::Length: {
            const double s = m_lib->Mix_MusicDuration(m_music);
            if (s < 0)
                return false;
            value = uint32_t(std::lround(s * 1000));
            return true;
        }
        case TStatusItem::Position: {
            bool atEnd;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                atEnd = m_atEnd;
            }
            // (Never call into the mixer with m_mutex held: its finished-hook takes
            // m_mutex with the mixer's lock held.)
            if (atEnd)
                return MusicStatus(TStatusItem::Length, value);
            if (!m_started) {
                value = 0;
                return true;
            }
            const double s = m_lib->Mix_GetMusicPosition(m_music);
            if (s < 0)
                return false;
            value = uint32_t(std::lround(s * 1000));
            return true;
        }
        case TStatusItem::Mode:
            value = Playing() ? MODE_PLAY : MODE_STOP;
            return true;
        }
        return false;
    }

    std::mutex m_mutex; // what the audio thread shares: the MIDI state, m_atEnd, m_sink
    std::shared_ptr<TNotifySink> m_sink;
    const TMusicLibraries* m_lib = nullptr; // set by Open
    bool m_audio = false;

    bool m_midi = false;
    TMidiInfo m_info;
    std::vector<uint8_t> m_smf;
    int m_rate = kRate;
    uint64_t m_endFrame = 0;
    uint64_t m_pos = 0; // frames of the piece played since the last rewind
    bool m_playing = false;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;

    Mix_Music* m_music = nullptr;
    bool m_started = false;
    bool m_paused = false;
    bool m_atEnd = false;
};

} // namespace

std::unique_ptr<IMediaDevice> CreateSdlMediaDevice()
{
    return std::make_unique<TSdlMediaDevice>();
}
