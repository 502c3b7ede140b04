#pragma once
#include "MusicLibraries.h"

// The process's audio output through SDL2_mixer and its one music stream, held by the
// media device that plays a file: the first holder opens the output (on the dummy driver
// when there is no sound card, so the music controls still behave), the last closes it,
// and only one holder at a time owns the music stream. Used from the UI thread.
class TMusicOutput {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChunk = 1024; // frames per mixing call: 23 ms, the longest restart delay

    TMusicOutput() = default;
    ~TMusicOutput() { Release(); }
    TMusicOutput(const TMusicOutput&) = delete;
    TMusicOutput& operator=(const TMusicOutput&) = delete;

    // Loads the music libraries the first time, claims the music stream and opens the
    // output; false when any of it fails, holding nothing then.
    bool Acquire();
    void Release();
    // The libraries, while held.
    const TMusicLibraries& Lib() const { return *m_lib; }

private:
    const TMusicLibraries* m_lib = nullptr;
    bool m_held = false;
};
