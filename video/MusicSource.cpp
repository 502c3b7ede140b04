#include "MusicSource.h"

#include <algorithm>
#include <cctype>

#include "DecodedMusic.h"
#include "MidiMusic.h"

bool MusicLoops(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = char(std::toupper(uint8_t(c)));
    return ext == ".MID";
}

std::unique_ptr<TMusicSource> OpenMusic(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                        int32_t sampleRate)
{
    // MIDI by its content, as the player's device tells it (also inside RIFF RMID).
    const bool riffMidi = bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
                          std::equal(bytes.begin() + 8, bytes.begin() + 12, "RMID");
    if (IsMidiData(bytes) || riffMidi)
        return std::make_unique<TMidiMusic>(bytes, MusicLoops(fileName), sampleRate);
    return std::make_unique<TDecodedMusic>(bytes, sampleRate);
}
