#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Music as interleaved stereo float PCM at a fixed rate, read front to back; after its
// end (a looping piece has none) it gives silence. Made from the music's bytes, not
// by playing them, so it runs as fast as the decoder.
class TMusicSource {
public:
    virtual ~TMusicSource() = default;
    // Writes frames x 2 samples.
    virtual void Read(float* out, int32_t frames) = 0;
};

// MIDI (IsMidiMusic) is rendered by the player's synthesizer, looping as the player
// loops it (MusicLoops by `fileName`); WAV, MP3, OGG, FLAC and the rest are decoded by
// FFmpeg. EVideoInputError when the bytes are neither.
std::unique_ptr<TMusicSource> OpenMusic(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                        int32_t sampleRate);

// How long one pass of the music lasts, in ms: a MIDI piece by its tempo map, anything
// else decoded to its end. EVideoInputError when the bytes are no music it can read.
int64_t MusicLengthMs(const std::vector<uint8_t>& bytes);
// The same for a music file (a regular file within the music's size limit); the error
// names the file.
int64_t MusicFileLengthMs(const std::string& path);
