/*
 * Turns a music file's bytes into either a sound source or a length, telling MIDI from everything
 * else by content. MIDI lengths come from its tempo map; any other music is decoded to its end to
 * count its frames.
 */
#include "MusicSource.h"

#include "DecodedMusic.h"
#include "FileLimits.h"
#include "MidiFile.h"
#include "MidiMusic.h"
#include "MusicRules.h"
#include "RegularFile.h"
#include "VideoError.h"

std::unique_ptr<TMusicSource> OpenMusic(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                        int32_t sampleRate)
{
    // MIDI by its content, as the player's device tells it.
    if (IsMidiMusic(bytes))
        return std::make_unique<TMidiMusic>(bytes, MusicLoops(fileName), sampleRate);
    return std::make_unique<TDecodedMusic>(bytes, sampleRate);
}

int64_t MusicLengthMs(const std::vector<uint8_t>& bytes)
{
    if (IsMidiMusic(bytes)) {
        std::vector<uint8_t> smf;
        std::string error;
        const std::optional<TMidiInfo> info = ParseMidi(bytes, smf, error);
        if (!info)
            throw EVideoInputError("the MIDI music cannot be read: " + error);
        return info->LengthMs();
    }
    // Integer division rounds down: 96000 frames at 48000 give 2000 ms, and 47999 frames give 999
    // ms.
    constexpr int32_t Rate = 48000;
    TDecodedMusic music(bytes, Rate);
    return music.CountFrames() * 1000 / Rate;
}

int64_t MusicFileLengthMs(const std::string& path)
{
    // Any failure, whether reading, size limit or parsing, is rethrown with the path in front.
    try {
        return MusicLengthMs(ReadWholeFile(path, "music file", MaxMusicBytes));
    } catch (const std::exception& e) {
        throw EVideoInputError(path + ": " + e.what());
    }
}
