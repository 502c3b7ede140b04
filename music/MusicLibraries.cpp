#include "MusicLibraries.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace {

TMusicLibraries::TSonames g_sonames = TMusicLibraries::kSonames;
std::once_flag g_once;
// Written once under g_once, read only after it: no lock needed. Plain data, so
// nothing is torn down at exit while an audio thread may still run.
TMusicLibraries g_libraries;
bool g_loaded = false;
char g_error[512] = "";

// Opens the libraries one after the other and looks up their functions, stopping at
// the first one missing (its reason in g_error).
bool LoadAll(TMusicLibraries& libs)
{
    void* handle = nullptr;
    const char* soname = nullptr;
    auto open = [&](const char* name) {
        soname = name;
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            std::snprintf(g_error, sizeof g_error, "%s", dlerror());
        return handle != nullptr;
    };
    auto find = [&](const char* name, auto& pointer) {
        void* symbol = dlsym(handle, name);
        if (!symbol) {
            std::snprintf(g_error, sizeof g_error, "%s has no %s", soname, name);
            return false;
        }
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
        return true;
    };
#define QUILLANE_MUSIC_FIND(name) &&find(#name, libs.name)
    return open(g_sonames[0]) QUILLANE_SDL_FUNCTIONS(QUILLANE_MUSIC_FIND) &&
           open(g_sonames[1]) QUILLANE_MIXER_FUNCTIONS(QUILLANE_MUSIC_FIND) &&
           open(g_sonames[2]) QUILLANE_FLUIDSYNTH_FUNCTIONS(QUILLANE_MUSIC_FIND) &&
           open(g_sonames[3]) QUILLANE_ALSA_FUNCTIONS(QUILLANE_MUSIC_FIND);
#undef QUILLANE_MUSIC_FIND
}

} // namespace

const TMusicLibraries* TMusicLibraries::Get()
{
    std::call_once(g_once, [] {
        g_loaded = LoadAll(g_libraries);
        if (!g_loaded)
            std::fprintf(stderr, "quillane: music is unavailable: %s\n", g_error);
    });
    return g_loaded ? &g_libraries : nullptr;
}

const char* TMusicLibraries::Error()
{
    Get();
    return g_error;
}

void TMusicLibraries::SetSonamesForTest(const TSonames& sonames)
{
    g_sonames = sonames;
}
