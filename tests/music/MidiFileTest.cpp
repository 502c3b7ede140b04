/*
 * Checks ParseMidi on byte streams built by hand, with Header and AddTrack making the chunks and
 * Parse dropping the extracted file. The tests cover reading the demo piece back, a tempo map that
 * spans two tracks, unwrapping a RIFF file, and refusing malformed input with a message.
 */
#include <gtest/gtest.h>

#include "MidiFile.h"

namespace {

// Builds the 14-byte MThd chunk: tag, a chunk length of 6, then format, track count and division
// as big-endian 16-bit fields.
std::vector<uint8_t> Header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8),
            uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)};
}

void AddTrack(std::vector<uint8_t>& file, const std::vector<uint8_t>& events)
{
    // The MTrk length is the big-endian byte count of the events, so 12 event bytes give 0, 0, 0,
    // 12.
    const uint32_t n = uint32_t(events.size());
    file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), events.begin(), events.end());
}

// Drops the extracted file and copies the message out only when the caller asks for it.
std::optional<TMidiInfo> Parse(const std::vector<uint8_t>& bytes, std::string* error = nullptr)
{
    std::vector<uint8_t> smf;
    std::string e;
    auto info = ParseMidi(bytes, smf, e);
    if (error)
        *error = e;
    return info;
}

} // namespace

TEST(MidiFile, WrittenFileReadsBackWithItsLength)
{
    const std::vector<uint8_t> demo = MakeDemoPiece();
    std::vector<uint8_t> smf;
    std::string error;
    auto info = ParseMidi(demo, smf, error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(smf, demo);
    EXPECT_EQ(info->tracks, 1);
    // 8 groups of 4 quarters at 480 ticks each give 15360 ticks.
    EXPECT_EQ(info->endTick, 8u * 4 * 480);
    // 32 × 60000 / 84 is 22857.14 ms.
    EXPECT_EQ(info->LengthMs(), 22857u); // 32 beats at 84 a minute
}

TEST(MidiFile, LengthFollowsTheTempoMapAcrossTracks)
{
    // Format 1: a conductor track halving the beat after one quarter, and a note track
    // that ends later than the conductor. Running status in the note track.
    std::vector<uint8_t> file = Header(1, 2, 480);
    // The delta 0x83 0x60 is a variable-length number: 3 × 128 + 0x60 gives tick 480.
    AddTrack(file, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us
                    0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // at 480: 250000 us
                    0x00, 0xFF, 0x2F, 0x00});
    // 0x87 0x40 gives 7 × 128 + 64 = 960 ticks, and the bytes 60, 0 reuse the 0x90 status.
    AddTrack(file, {0x00, 0x90, 60, 100, 0x87, 0x40, 60, 0,  // note on, off at 960 (running status)
                    0x00, 0xFF, 0x2F, 0x00});
    auto info = Parse(file);
    ASSERT_TRUE(info);
    // The end comes from the note track at 960, not from the conductor, which ends at 480.
    EXPECT_EQ(info->endTick, 960u);
    // 480 ticks at 500000 µs a quarter give 500 ms, and the next 480 at 250000 give 250 ms.
    EXPECT_EQ(info->LengthMs(), 750u);
    EXPECT_EQ(info->TickToUs(480), 500000u);
    // 500000 + 240 ticks × 250000 / 480 = 625000.
    EXPECT_EQ(info->TickToUs(720), 625000u);
}

TEST(MidiFile, RiffWrappedFileGivesThePlainFile)
{
    const std::vector<uint8_t> demo = MakeDemoPiece();
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    const uint32_t n = uint32_t(demo.size());
    // The RIFF size fields are little-endian, unlike the big-endian SMF fields.
    riff.insert(riff.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    riff.insert(riff.end(), demo.begin(), demo.end());
    std::vector<uint8_t> smf;
    std::string error;
    ASSERT_TRUE(ParseMidi(riff, smf, error)) << error;
    EXPECT_EQ(smf, demo);
}

TEST(MidiFile, MalformedFilesAreRefused)
{
    const std::vector<uint8_t> demo = MakeDemoPiece();
    auto withTrack = [](std::vector<uint8_t> header, const std::vector<uint8_t>& events) {
        AddTrack(header, events);
        return header;
    };
    std::vector<uint8_t> truncated(demo.begin(), demo.begin() + long(demo.size() / 2));
    // The fill is i × 37 + 11 truncated to a byte, so every run sees the same bytes.
    std::vector<uint8_t> random(200);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t(i * 37 + 11);
    // The SMPTE case has the top bit of the division set, the five-byte delta runs past the
    // four-byte limit, the last case announces 256 track bytes but only one follows, and "no time
    // at all" holds only events at tick 0.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", {'M', 'T', 'h', 'd'}},
        {"random bytes", random},
        {"cut in half", truncated},
        {"fewer tracks than announced", withTrack(Header(1, 2, 480), {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})},
        {"SMPTE division", withTrack(Header(0, 1, 0xE728), {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})},
        {"zero division", withTrack(Header(0, 1, 0), {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})},
        {"data before any status", withTrack(Header(0, 1, 480), {0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00})},
        {"five-byte delta", withTrack(Header(0, 1, 480), {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00})},
        {"status byte inside a message", withTrack(Header(0, 1, 480), {0x00, 0x90, 0x90, 100, 0x00, 0xFF, 0x2F, 0x00})},
        {"meta longer than its track", withTrack(Header(0, 1, 480), {0x00, 0xFF, 0x01, 0x40, 'a', 'b'})},
        {"no time at all", withTrack(Header(0, 1, 480), {0x00, 0xC0, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
        {"track chunk past the end", [&] { auto f = Header(0, 1, 480); f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00}); return f; }()},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal must come with a message, so an empty string fails the case as well.
        EXPECT_FALSE(Parse(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
