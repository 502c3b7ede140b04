#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The album's music as a web page plays it in every browser (Chromium, Firefox and
// Safari): MP3 and PCM WAV as stored; MIDI rendered by the player's synthesizer and
// sound font, anything else decoded, both encoded as AAC in MP4 (.m4a).
struct TPageMusic {
    std::vector<uint8_t> Bytes;
    std::string Type; // the media type: audio/mpeg, audio/wav or audio/mp4
    // Whether the page repeats it, as the player repeats a MIDI piece; then it plays
    // from the start and, at LoopEnd, goes on from LoopStart without a gap. Frames at
    // SampleRate, counted in the decoded file.
    bool Loops = false;
    int64_t LoopStart = 0;
    int64_t LoopEnd = 0;
    int32_t SampleRate = 0;
};

// Makes the page's music from the album's music file (`fileName` decides whether it
// loops, as in the player). `poll` is called between pieces of the work, and may throw
// to stop it. EVideoInputError when the bytes are no music that can be read, with
// what the synthesizer or decoder says.
TPageMusic PageMusic(const std::vector<uint8_t>& bytes, const std::string& fileName,
                     const std::function<void()>& poll = {});
