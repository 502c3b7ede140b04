/*
 * Checks one chosen music file before an album is written. MusicExtension takes the extension from
 * the last path component, and CheckMusic reads only the file's head to tell its kind by content.
 * Each failure becomes an EAuthoringError naming the path.
 */
#include "MusicCheck.h"

#include <vector>

#include "AuthoringError.h"
#include "FileLimits.h"
#include "MusicRules.h"
#include "RegularFile.h"

std::string MusicExtension(const std::string& musicPath)
{
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so a bare name is taken
    // whole.
    const std::string name = musicPath.substr(musicPath.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    // A leading dot (a name like .ogg) or a trailing dot counts as no extension. For song.ogg the
    // stored extension is .ogg, dot included, 4 characters.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        throw EAuthoringError("music file " + musicPath + " has no extension (the player needs it to know the format)");
    std::string ext = name.substr(dot);
    if (ext.size() > 10)
        throw EAuthoringError("music file " + musicPath + " has the extension " + ext +
                              ", longer than the 10 characters an album can store");
    return ext;
}

TMusicFacts CheckMusic(const std::string& path)
{
    TMusicFacts facts;
    facts.Extension = MusicExtension(path);
    uint64_t size = 0;
    const std::vector<uint8_t> head = ReadFileStart(path, "music file", MaxMusicBytes, kMusicHeadBytes, size);
    // The size reported by ReadFileStart is checked before the kind, so an empty file gets its own
    // message.
    if (size == 0)
        throw EAuthoringError("music file " + path + " is empty");
    const TMusicKind kind = MusicKindOf(head);
    if (kind == TMusicKind::Unknown)
        throw EAuthoringError("music file " + path +
                              " holds no music the player can play (MIDI, WAV, AIFF, Ogg Vorbis or Opus, FLAC, MP3)");
    facts.Size = size;
    facts.Midi = kind == TMusicKind::Midi;
    return facts;
}
