#include "SoundFont.h"

#include "MusicLibraries.h"
#include "OwnPath.h"

#include <string>
#include <sys/stat.h>
#include <vector>

bool LoadMusicSoundFont(fluid_settings_t* settings, fluid_synth_t* synth)
{
    // (Loaded already: the caller's settings and synthesizer come from it.)
    const TMusicLibraries* lib = TMusicLibraries::Get();
    if (!lib)
        return false;
    // The portable player carries its soundfont at ../share beside its program (the
    // bundled loader in lib/ or the player in bin/); installed, that is /usr/share.
    std::vector<std::string> candidates = {OwnDirectory() + "/../share/sounds/sf2/TimGM6mb.sf2",
                                           "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    char* fallback = nullptr;
    if (lib->fluid_settings_dupstr(settings, "synth.default-soundfont", &fallback) == FLUID_OK && fallback) {
        candidates.push_back(fallback);
        lib->fluid_free(fallback);
    }
    candidates.push_back("/usr/share/sounds/sf2/default-GM.sf2");
    for (const std::string& sf : candidates) {
        struct stat st{};
        if (::stat(sf.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            lib->fluid_synth_sfload(synth, sf.c_str(), 1) != FLUID_FAILED)
            return true;
    }
    return false;
}
