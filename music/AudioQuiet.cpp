#include "AudioQuiet.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <cstdarg>
#include <fluidsynth.h>
#include <initializer_list>

namespace {
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietSdl(void*, int, SDL_LogPriority, const char*) {}
} // namespace

void SilenceAudioLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    snd_lib_error_set_handler(QuietAlsa);
    SDL_LogSetOutputFunction(QuietSdl, nullptr);
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}
