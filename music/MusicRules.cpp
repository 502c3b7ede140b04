/*
 * Pure checks of a music file's name and first bytes, with the kind decided only by magic tags at
 * fixed offsets.
 */
#include "MusicRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "MidiFile.h"

std::string UpperExtension(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "dir.v2/song" gives "", while "a/b.mid"
    // gives ".MID".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = fileName.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

bool MusicLoops(const std::string& fileName)
{
    return UpperExtension(fileName) == ".MID";
}

namespace {

bool TagAt(const std::vector<uint8_t>& h, size_t offset, const char* tag)
{
    const size_t n = std::strlen(tag);
    // A head shorter than offset plus tag never matches, so a truncated file falls through to
    // Unknown.
    return h.size() >= offset + n && std::memcmp(h.data() + offset, tag, n) == 0;
}

} // namespace

bool IsMidiMusic(const std::vector<uint8_t>& head)
{
    // RIFF at offset 0 with RMID at offset 8 means MIDI data wrapped in RIFF.
    return IsMidiData(head) || (TagAt(head, 0, "RIFF") && TagAt(head, 8, "RMID"));
}

TMusicKind MusicKindOf(const std::vector<uint8_t>& h)
{
    // MIDI is tested first, and the RIFF files are told apart by the tag at offset 8 (RMID or
    // WAVE).
    if (IsMidiMusic(h))
        return TMusicKind::Midi;
    if (TagAt(h, 0, "RIFF") && TagAt(h, 8, "WAVE"))
        return TMusicKind::Wav;
    if (TagAt(h, 0, "FORM") && (TagAt(h, 8, "AIFF") || TagAt(h, 8, "AIFC")))
        return TMusicKind::Wav; // the mixer's WAV reader reads AIFF too
    if (TagAt(h, 0, "OggS"))
        return TagAt(h, 28, "OpusHead") ? TMusicKind::Opus : TMusicKind::Ogg;
    if (TagAt(h, 0, "fLaC"))
        return TMusicKind::Flac;
    if (TagAt(h, 0, "ID3"))
        return TMusicKind::Mp3;
    // An MPEG audio frame's sync word, with a layer.
    if (h.size() >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) != 0)
        return TMusicKind::Mp3;
    return TMusicKind::Unknown;
}
