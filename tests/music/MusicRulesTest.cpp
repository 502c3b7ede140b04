// Which pieces loop, and what kind of music a file is by its first bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "MusicRules.h"

namespace {

std::vector<uint8_t> Bytes(const char* text, size_t n)
{
    // Copies exactly n bytes, so NUL bytes inside the text are kept.
    return std::vector<uint8_t>(text, text + n);
}
// sizeof counts the literal's terminating NUL, so subtracting one keeps every written byte and
// nothing more: B("MThd\0\0\0\6") gives 8 bytes.
#define B(literal) Bytes(literal, sizeof(literal) - 1)

} // namespace

// Only the last path component counts, and it must end in ".mid" in any letter case; a name that
// is just ".mid" counts too.
TEST(MusicRules, OnlyDotMidLoopsInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"song.mid", true},      {"/x/y/Song.MiD", true}, {"music.MID", true},  {"/x/.mid", true},
        {"song.midi", false},    {"song.mid.bak", false}, {"song.kar", false},  {"song", false},
        {"/x.mid/song", false},  {"/x.mid/", false},      {"", false},          {"song.wav", false},
    };
    // Each pair holds a path and whether it loops.
    for (auto [name, loops] : cases)
        EXPECT_EQ(MusicLoops(name), loops) << name;
}

TEST(MusicRules, KindByTheFirstBytes)
{
    // Both start as the 4-byte tag; ogg is padded with zeros to 64 bytes.
    std::vector<uint8_t> ogg = B("OggS"), opus = B("OggS");
    ogg.resize(64);
    // The zero padding up to 28 bytes puts "OpusHead" at offset 28, which is what separates Opus
    // from a plain Ogg stream.
    opus.resize(28);
    const std::vector<uint8_t> opusTag = B("OpusHead");
    opus.insert(opus.end(), opusTag.begin(), opusTag.end());
    const struct {
        const char* name;
        std::vector<uint8_t> head;
        TMusicKind kind;
    } cases[] = {
        {"SMF", B("MThd\0\0\0\6"), TMusicKind::Midi},
        {"RIFF MIDI", B("RIFF\x10\0\0\0RMIDdata"), TMusicKind::Midi},
        {"WAV", B("RIFF\x24\0\0\0WAVEfmt "), TMusicKind::Wav},
        {"AIFF", B("FORM\0\0\0\x20" "AIFFCOMM"), TMusicKind::Wav},
        {"AIFF-C", B("FORM\0\0\0\x20" "AIFC"), TMusicKind::Wav},
        {"Vorbis", ogg, TMusicKind::Ogg},
        {"Opus", opus, TMusicKind::Opus},
        {"FLAC", B("fLaC\0\0\0\x22"), TMusicKind::Flac},
        {"MP3 with ID3", B("ID3\4\0"), TMusicKind::Mp3},
        {"MPEG-1 layer III frame", B("\xFF\xFB\x90\x00"), TMusicKind::Mp3},
        {"MPEG-2 layer II frame", B("\xFF\xF4\x90\x00"), TMusicKind::Mp3},
        // Layer bits 00 are reserved: no MPEG audio frame.
        {"sync word without a layer", B("\xFF\xF9\x90\x00"), TMusicKind::Unknown},
        {"RIFF of another form", B("RIFF\x24\0\0\0AVI LIST"), TMusicKind::Unknown},
        {"MThd too late", B("xMThd"), TMusicKind::Unknown},
        {"cut before the RIFF form", B("RIFF\x24\0\0\0RMI"), TMusicKind::Unknown},
        {"cut before a whole tag", B("MTh"), TMusicKind::Unknown},
        {"text", B("hello\n"), TMusicKind::Unknown},
        {"nothing", {}, TMusicKind::Unknown},
    };
    // The enums are compared as int, so a failure prints numbers.
    for (const auto& c : cases)
        EXPECT_EQ(int(MusicKindOf(c.head)), int(c.kind)) << c.name;
}
