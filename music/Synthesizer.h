#pragma once
#include <fluidsynth.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "MidiFile.h"

// MIDI music the user can fix: fluidsynth or a sound font not installed, a malformed file.
class ESynthesizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One MIDI piece on fluidsynth with the program's sound font and settings, rendered into
// the caller's buffers (interleaved stereo, 16-bit for the player's mixer, float for the
// video), so the player and the video export sound the same. The piece ends exactly at
// its last track's end, not when fluidsynth's player decides (it runs on for seconds);
// after that the synthesizer alone rings the last notes out. Owns the fluidsynth
// objects; not thread-safe: the caller serializes every call.
class TSynthesizer {
public:
    // Stopped at the start of the piece, a Standard MIDI File or RIFF MIDI file. Throws
    // ESynthesizerError when the music cannot be rendered, std::bad_alloc or
    // std::runtime_error when fluidsynth runs out of memory.
    TSynthesizer(const std::vector<uint8_t>& midiFile, int32_t sampleRate);
    ~TSynthesizer();
    TSynthesizer(const TSynthesizer&) = delete;
    TSynthesizer& operator=(const TSynthesizer&) = delete;

    // Plays on from the position; false when fluidsynth refuses.
    bool Start();
    // Stops at the position; sounding notes go into their release.
    void Stop();
    bool Playing() const { return m_playing; }
    // Stops and goes back to the start with the channels' controllers and programs as at
    // the first start; sounding notes keep their release, so a loop restarts without a
    // click. False when fluidsynth cannot make a new player.
    bool Rewind();

    // Renders the started piece from its position, at most `frames` frames, and returns
    // how many: fewer only at the piece's end, where it stops.
    int32_t RenderPiece(int16_t* out, int32_t frames);
    int32_t RenderPiece(float* out, int32_t frames);
    // Renders the synthesizer alone, the piece standing still.
    void RenderRest(int16_t* out, int32_t frames);
    void RenderRest(float* out, int32_t frames);
    // Whether some voice still sounds.
    bool Sounding() const;

    bool AtEnd() const { return m_pos >= m_endFrame; }
    uint64_t LengthFrames() const { return m_endFrame; }
    // Length and position by the file's tempo map, in milliseconds.
    uint32_t LengthMs() const { return m_info.LengthMs(); }
    uint32_t PositionMs() const;

private:
    template <typename TSample>
    int32_t Piece(TSample* out, int32_t frames);
    template <typename TSample>
    void Write(TSample* out, int32_t frames);
    bool NewPlayer();
    void Release();

    TMidiInfo m_info;
    std::vector<uint8_t> m_smf; // the plain file the player reads
    int32_t m_rate;
    uint64_t m_endFrame = 0;
    uint64_t m_pos = 0; // frames of the piece rendered since the last rewind
    bool m_playing = false;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
};
