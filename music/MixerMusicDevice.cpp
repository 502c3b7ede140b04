/*
 * Plays recorded music for one open file through the mixer's single Mix_Music stream, decoding it
 * as the kind fixed at construction. Open acquires the output, loads the file and points the
 * global finish target at this device, so the mixer's finished-hook can set m_atEnd and post a
 * notice through the sink. m_started and m_paused hold play state for the caller's thread, while
 * m_atEnd and m_sink are shared with the audio thread under m_mutex. Close clears the target,
 * frees the music and releases the output so another holder can claim the stream.
 */
#include "MixerMusicDevice.h"

#include <cmath>

namespace {

// The device whose Mix_Music is playing, for the mixer's finished-hook, which carries
// no pointer of its own. The hook runs with the mixer's lock held and then takes this
// lock and the device's: never call into the mixer holding either.
std::mutex g_finishMutex;
TMixerMusicDevice* g_finishTarget = nullptr;

// MIDI and Unknown map to MUS_NONE, which Open treats as a kind this device cannot play.
Mix_MusicType MixerType(TMusicKind kind)
{
    switch (kind) {
    case TMusicKind::Wav: return MUS_WAV;
    case TMusicKind::Ogg: return MUS_OGG;
    case TMusicKind::Opus: return MUS_OPUS;
    case TMusicKind::Flac: return MUS_FLAC;
    case TMusicKind::Mp3: return MUS_MP3;
    case TMusicKind::Midi:
    case TMusicKind::Unknown: break;
    }
    return MUS_NONE;
}

} // namespace

bool TMixerMusicDevice::Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink)
{
    // Closing first frees any earlier music and releases the output before Acquire claims it
    // again.
    Close();
    if (MixerType(m_kind) == MUS_NONE || !m_output.Acquire())
        return false;
    m_sink = std::move(sink);
    const TMusicLibraries& lib = m_output.Lib();
    SDL_RWops* rw = lib.SDL_RWFromFile(fileName.c_str(), "rb");
    // Passing 1 gives rw to the mixer, which frees it with the music or when loading fails, so rw
    // is not closed here.
    m_music = rw ? lib.Mix_LoadMUSType_RW(rw, MixerType(m_kind), 1) : nullptr;
    if (!m_music) {
        // Releases the output acquired above, leaving nothing held.
        Close();
        return false;
    }
    m_started = m_paused = false;
    m_atEnd = false;
    {
        std::lock_guard<std::mutex> lock(g_finishMutex);
        g_finishTarget = this;
    }
    lib.Mix_HookMusicFinished(&TMixerMusicDevice::Finished);
    PostNotice(); // the open has completed
    return true;
}

void TMixerMusicDevice::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink.reset();
    }
    if (m_music) {
        {
            std::lock_guard<std::mutex> lock(g_finishMutex);
            // The target and the hook are both cleared before halting, so a halt at close never
            // marks the end or posts a notice.
            g_finishTarget = nullptr;
        }
        const TMusicLibraries& lib = m_output.Lib();
        lib.Mix_HookMusicFinished(nullptr);
        lib.Mix_HaltMusic();
        lib.Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    m_output.Release();
}

void TMixerMusicDevice::PostNoticeLocked()
{
    if (m_sink)
        m_sink->Post();
}

void TMixerMusicDevice::PostNotice()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    PostNoticeLocked();
}

// Runs on the audio thread when the music plays to its end.
void TMixerMusicDevice::Finished()
{
    std::lock_guard<std::mutex> lock(g_finishMutex);
    if (!g_finishTarget)
        return;
    // Lock order is g_finishMutex, then the device's m_mutex; Close clears the target under the
    // first lock, so a closed device is never touched here.
    std::lock_guard<std::mutex> inner(g_finishTarget->m_mutex);
    g_finishTarget->m_atEnd = true;
    g_finishTarget->PostNoticeLocked();
}

bool TMixerMusicDevice::AtEnd()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_atEnd;
}

bool TMixerMusicDevice::Playing()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started && !m_paused && !m_atEnd;
}

bool TMixerMusicDevice::Play()
{
    if (!m_music)
        return false;
    // At the end no new play starts; the caller only gets a completion notice.
    if (AtEnd() || (m_started && !m_paused)) {
        PostNotice(); // at the end playing on completes at once; a running play is superseded
        return true;
    }
    // Started and paused: resume from the paused position.
    if (m_started) {
        m_output.Lib().Mix_ResumeMusic();
        m_paused = false;
        return true;
    }
    // A loop count of 0 plays once, so the finished hook fires at the piece's end.
    if (m_output.Lib().Mix_PlayMusic(m_music, 0) != 0)
        return false;
    m_started = true;
    m_paused = false;
    return true;
}

bool TMixerMusicDevice::Stop()
{
    if (!m_music)
        return false;
    // Never started, paused or at the end: nothing runs, so stopping succeeds without a notice.
    if (!Playing())
        return true;
    m_output.Lib().Mix_PauseMusic();
    m_paused = true;
    PostNotice(); // the running play is aborted
    return true;
}

bool TMixerMusicDevice::SeekToStart()
{
    if (!m_music)
        return false;
    if (m_started) {
        // Halting is no end of the piece: no notice.
        const TMusicLibraries& lib = m_output.Lib();
        lib.Mix_HookMusicFinished(nullptr);
        lib.Mix_HaltMusic();
        // The hook is put back so a later play can still report its end.
        lib.Mix_HookMusicFinished(&TMixerMusicDevice::Finished);
    }
    // With m_started false, the next Play calls Mix_PlayMusic and starts from the beginning.
    m_started = m_paused = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_atEnd = false;
    return true;
}

bool TMixerMusicDevice::Status(TStatusItem item, uint32_t& value)
{
    if (!m_music)
        return false;
    switch (item) {
    case TStatusItem::Length: {
        const double s = m_output.Lib().Mix_MusicDuration(m_music);
        // A negative duration means the mixer cannot tell the length. For 2.5 s the value is
        // lround(2500.0) = 2500 ms.
        if (s < 0)
            return false;
        value = uint32_t(std::lround(s * 1000));
        return true;
    }
    case TStatusItem::Position: {
        if (AtEnd())
            return Status(TStatusItem::Length, value);
        if (!m_started) {
            value = 0;
            return true;
        }
        const double s = m_output.Lib().Mix_GetMusicPosition(m_music);
        if (s < 0)
            return false;
        value = uint32_t(std::lround(s * 1000));
        return true;
    }
    case TStatusItem::Mode:
        // MODE_PLAY only while started, not paused and not at the end.
        value = Playing() ? MODE_PLAY : MODE_STOP;
        return true;
    }
    return false;
}
