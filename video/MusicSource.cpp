#include "MusicSource.h"

#include "DecodedMusic.h"
#include "MidiMusic.h"
#include "MusicRules.h"

std::unique_ptr<TMusicSource> OpenMusic(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                        int32_t sampleRate)
{
    // MIDI by its content, as the player's device tells it.
    if (IsMidiMusic(bytes))
        return std::make_unique<TMidiMusic>(bytes, MusicLoops(fileName), sampleRate);
    return std::make_unique<TDecodedMusic>(bytes, sampleRate);
}
