#include "SoundFont.h"

#include "MusicLibraries.h"
#include "OwnPath.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

std::vector<std::string> SplitDataDirs(const std::string& list)
{
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t colon = std::min(list.find(':', start), list.size());
        if (colon > start)
            dirs.push_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return dirs;
}

bool LoadMusicSoundFont(fluid_settings_t* settings, fluid_synth_t* synth)
{
    // (Loaded already: the caller's settings and synthesizer come from it.)
    const TMusicLibraries* lib = TMusicLibraries::Get();
    if (!lib)
        return false;
    // The portable player's launcher names the cache entries of the pieces it
    // unpacked, the soundfont's among them, in QUILLANE_DATA_DIRS (':' between them);
    // a bundle of its own carried it at ../share beside its program (the bundled
    // loader in lib/ or the player in bin/); installed, that is /usr/share.
    std::vector<std::string> candidates;
    const char* dataDirs = std::getenv("QUILLANE_DATA_DIRS");
    for (const std::string& dir : SplitDataDirs(dataDirs ? dataDirs : ""))
        candidates.push_back(dir + "/share/sounds/sf2/TimGM6mb.sf2");
    candidates.push_back(OwnDirectory() + "/../share/sounds/sf2/TimGM6mb.sf2");
    candidates.push_back("/usr/share/sounds/sf2/TimGM6mb.sf2");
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

fluid_settings_t* NewMusicSynthSettings(double sampleRate)
{
    const TMusicLibraries* lib = TMusicLibraries::Get();
    fluid_settings_t* settings = lib ? lib->new_fluid_settings() : nullptr;
    if (!settings)
        return nullptr;
    lib->fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    lib->fluid_settings_setnum(settings, "synth.gain", 0.5);
    // Whoever plays the piece resets the channels itself when it rewinds, without cutting
    // the last notes' release short the way a full synthesizer reset would.
    lib->fluid_settings_setint(settings, "player.reset-synth", 0);
    // Only the instruments the piece plays are held in memory, not the whole sound
    // font's samples.
    lib->fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // 128 voices, what General MIDI sound modules offer, rather than the synthesizer's
    // 256: a megabyte less held for voices a piece never sounds.
    lib->fluid_settings_setint(settings, "synth.polyphony", 128);
    return settings;
}
