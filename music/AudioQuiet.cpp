/*
 * Replaces the log output of ALSA, SDL and fluidsynth, through the loaded library table, with
 * handlers that discard it, at most once per process.
 */
#include "AudioQuiet.h"

#include <cstdarg>
#include <initializer_list>

#include "MusicLibraries.h"

namespace {
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietSdl(void*, int, SDL_LogPriority, const char*) {}
} // namespace

void SilenceAudioLibraries()
{
    static bool done = false;
    const TMusicLibraries* lib = TMusicLibraries::Get();
    // Without the libraries nothing is marked done, so a later call tries again.
    if (done || !lib)
        return;
    done = true;
    lib->snd_lib_error_set_handler(QuietAlsa);
    lib->SDL_LogSetOutputFunction(QuietSdl, nullptr);
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        lib->fluid_set_log_function(level, nullptr, nullptr);
}
