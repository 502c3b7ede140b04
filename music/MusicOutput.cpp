#include "MusicOutput.h"

#include <mutex>

#include "AudioQuiet.h"

namespace {

// The process's audio output, opened by the first holder and closed by the last.
std::mutex g_audioMutex;
int g_audioUsers = 0;

bool TryOpenAudio(const TMusicLibraries& lib)
{
    if (lib.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (lib.Mix_OpenAudioDevice(TMusicOutput::kRate, AUDIO_S16SYS, 2, TMusicOutput::kChunk, nullptr, 0) == 0)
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

// Only one holder can own the mixer's music stream at a time.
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

} // namespace

bool TMusicOutput::Acquire()
{
    Release();
    // Without the music libraries there is no device, as without a sound server.
    m_lib = TMusicLibraries::Get();
    if (!m_lib || !ClaimMusic(this))
        return false;
    if (!AcquireAudio(*m_lib)) {
        ReleaseMusic(this);
        return false;
    }
    m_held = true;
    return true;
}

void TMusicOutput::Release()
{
    if (!m_held)
        return;
    ReleaseAudio(*m_lib);
    ReleaseMusic(this);
    m_held = false;
}
