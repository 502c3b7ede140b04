/*
 * Reads Standard MIDI Files, plain or wrapped in a RIFF RMID chunk, checking every track and
 * gathering its timing, and writes single-track ones. ParseMidi checks the header, then hands each
 * MTrk chunk to ReadTrack, which appends tempo changes to the shared TMidiInfo and reports the
 * track's last tick. ParseMidi then sorts the tempos, which TickToUs needs to turn ticks into
 * microseconds. TMidiWriter collects events in any order and Build sorts and serialises them;
 * MakeDemoPiece uses it to compose a looping demo.
 */
#include "MidiFile.h"

#include <algorithm>

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Little-endian, for RIFF chunk sizes; the SMF fields use the big-endian readers above.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

bool Tag(const uint8_t* p, const char* tag) { return std::equal(p, p + 4, reinterpret_cast<const uint8_t*>(tag)); }

// A variable-length quantity of at most four bytes.
bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
    value = 0;
    // Seven bits per byte, high bit set on all but the last: 0x81 0x00 gives 128. A fifth byte
    // would still have its high bit set, so it fails.
    for (int i = 0; i < 4; ++i) {
        if (p == end)
            return false;
        const uint8_t b = *p++;
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void PutVarLen(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t buf[5];
    int n = 0;
    // Low seven bits go first into buf and are emitted last: 200 gives buf {0x48, 0x81}, written
    // as 0x81 0x48.
    buf[n++] = value & 0x7F;
    while (value >>= 7)
        buf[n++] = uint8_t(0x80 | (value & 0x7F));
    while (n)
        out.push_back(buf[--n]);
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// Walks one track; records tempo changes and returns the tick of its end.
bool ReadTrack(const uint8_t* p, const uint8_t* end, TMidiInfo& info, uint32_t& endTick, std::string& error)
{
    uint32_t tick = 0;
    // The last channel status, reused when an event starts with a data byte; only channel messages
    // set it.
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta;
        if (!ReadVarLen(p, end, delta)) {
            error = "a track is cut short";
            return false;
        }
        // Ticks stay within 31 bits.
        if (uint64_t(tick) + delta > 0x7FFFFFFF) {
            error = "a track is too long";
            return false;
        }
        tick += delta;
        if (p == end) {
            error = "a track is cut short";
            return false;
        }
        uint8_t status = *p;
        // A status byte is consumed; under running status the data byte is left for the message
        // body.
        if (status & 0x80)
            ++p;
        else if (running)
            status = running;
        else {
            error = "a track has data without a status byte";
            return false;
        }
        if (status == 0xFF) {
            if (p == end) {
                error = "a track is cut short";
                return false;
            }
            const uint8_t type = *p++;
            uint32_t len;
            if (!ReadVarLen(p, end, len) || len > uint32_t(end - p)) {
                error = "a track is cut short";
                return false;
            }
            // A tempo is three big-endian bytes of microseconds per quarter note.
            if (type == 0x51) {
                if (len != 3) {
                    error = "a tempo change is malformed";
                    return false;
                }
                const uint32_t us = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                if (us == 0) {
                    error = "a tempo change is zero";
                    return false;
                }
                info.tempos.push_back({tick, us});
            }
            p += len;
            // The end-of-track event ends the track; any bytes after it in the chunk are skipped.
            if (type == 0x2F) {
                endTick = tick;
                return true;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len;
            if (!ReadVarLen(p, end, len) || len > uint32_t(end - p)) {
                error = "a track is cut short";
                return false;
            }
            p += len;
        } else if (status >= 0xF0) {
            error = "a track holds a system message that a file may not carry";
            return false;
        } else {
            running = status;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte; other channel
            // messages carry two.
            const int n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (end - p < n) {
                error = "a track is cut short";
                return false;
            }
            for (int i = 0; i < n; ++i)
                if (p[i] & 0x80) {
                    error = "a track holds a malformed message";
                    return false;
                }
            p += n;
        }
    }
    endTick = tick; // no end-of-track event: the chunk's end ends the track
    return true;
}

} // namespace

// Sums each stretch between tempo changes before `tick` at its own tempo, starting at 500000 us
// per quarter. With division 480 and no changes, tick 960 is 960 * 500000 / 480 = 1000000 us.
// Needs the tempos sorted and division nonzero, as ParseMidi ensures; a change at `tick` itself
// does not count.
uint64_t TMidiInfo::TickToUs(uint32_t tick) const
{
    uint64_t us = 0;
    uint32_t at = 0;
    uint32_t tempo = 500000;
    for (const TTempo& t : tempos) {
        if (t.tick >= tick)
            break;
        us += uint64_t(t.tick - at) * tempo / division;
        at = t.tick;
        tempo = t.usPerQuarter;
    }
    return us + uint64_t(tick - at) * tempo / division;
}

bool IsMidiData(const std::vector<uint8_t>& data)
{
    return data.size() >= 4 && Tag(data.data(), "MThd");
}

std::optional<TMidiInfo> ParseMidi(const std::vector<uint8_t>& data, std::vector<uint8_t>& smf, std::string& error)
{
    const uint8_t* begin = data.data();
    const uint8_t* end = begin + data.size();
    // A RIFF MIDI file carries the plain file in its "data" chunk.
    if (data.size() >= 12 && Tag(begin, "RIFF") && Tag(begin + 8, "RMID")) {
        const uint8_t* p = begin + 12;
        const uint8_t* found = nullptr;
        uint32_t foundSize = 0;
        while (end - p >= 8) {
            const uint32_t size = Le32(p + 4);
            if (size > uint32_t(end - p - 8))
                break;
            if (Tag(p, "data")) {
                found = p + 8;
                foundSize = size;
                break;
            }
            p += 8 + size + (size & 1);
        }
        if (!found) {
            error = "the RIFF MIDI file has no MIDI data";
            return std::nullopt;
        }
        begin = found;
        end = found + foundSize;
    }
    // The header must be MThd with a length of at least 6; a longer header's extra bytes are
    // skipped.
    if (end - begin < 14 || !Tag(begin, "MThd") || Be32(begin + 4) < 6) {
        error = "not a Standard MIDI File";
        return std::nullopt;
    }
    TMidiInfo info;
    const uint32_t headerLen = Be32(begin + 4);
    if (headerLen > uint32_t(end - begin - 8)) {
        error = "the MIDI header is cut short";
        return std::nullopt;
    }
    info.format = Be16(begin + 8);
    info.tracks = Be16(begin + 10);
    info.division = Be16(begin + 12);
    if (info.format > 2 || info.tracks == 0) {
        error = "the MIDI header is malformed";
        return std::nullopt;
    }
    // The division's top bit marks SMPTE timing rather than ticks per quarter.
    if (info.division & 0x8000) {
        error = "SMPTE time division is not supported";
        return std::nullopt;
    }
    if (info.division == 0) {
        error = "the MIDI header gives no time division";
        return std::nullopt;
    }
    const uint8_t* p = begin + 8 + headerLen;
    int found = 0;
    // Chunks other than MTrk are skipped and not counted; the walk stops after the header's track
    // count, so later bytes are left out.
    while (found < info.tracks) {
        if (end - p < 8) {
            error = "the MIDI file is cut short";
            return std::nullopt;
        }
        const uint32_t size = Be32(p + 4);
        if (size > uint32_t(end - p - 8)) {
            error = "the MIDI file is cut short";
            return std::nullopt;
        }
        if (Tag(p, "MTrk")) {
            uint32_t trackEnd = 0;
            if (!ReadTrack(p + 8, p + 8 + size, info, trackEnd, error))
                return std::nullopt;
            // The piece lasts until the latest end of any track.
            info.endTick = std::max(info.endTick, trackEnd);
            ++found;
        }
        p += 8 + size;
    }
    if (info.endTick == 0) {
        error = "the MIDI file holds no music";
        return std::nullopt;
    }
    // Merges the tempo lists of all tracks by tick; at equal ticks file order stays, so TickToUs
    // ends on the last one read.
    std::stable_sort(info.tempos.begin(), info.tempos.end(),
                     [](const TMidiInfo::TTempo& a, const TMidiInfo::TTempo& b) { return a.tick < b.tick; });
    // Only the plain file, from MThd to the last counted track, is kept: the RIFF wrapper and
    // trailing bytes are dropped.
    smf.assign(begin, p);
    return info;
}

void TMidiWriter::Tempo(uint32_t tick, uint32_t usPerQuarter)
{
    // The tempo is written as its low three bytes, big-endian.
    m_events.push_back({tick, 1, {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)}});
}

void TMidiWriter::Program(uint32_t tick, uint8_t channel, uint8_t program)
{
    m_events.push_back({tick, 1, {uint8_t(0xC0 | (channel & 15)), uint8_t(program & 0x7F)}});
}

void TMidiWriter::Controller(uint32_t tick, uint8_t channel, uint8_t controller, uint8_t value)
{
    m_events.push_back({tick, 1, {uint8_t(0xB0 | (channel & 15)), uint8_t(controller & 0x7F), uint8_t(value & 0x7F)}});
}

void TMidiWriter::Note(uint32_t tick, uint32_t length, uint8_t channel, uint8_t key, uint8_t velocity)
{
    // The order field sorts note-offs (0) before tempo, program and controller events (1), and
    // those before note-ons (2) at the same tick, so a key struck again where it ends is released
    // first and settings apply before the notes.
    m_events.push_back({tick, 2, {uint8_t(0x90 | (channel & 15)), uint8_t(key & 0x7F), uint8_t(velocity & 0x7F)}});
    m_events.push_back({tick + length, 0, {uint8_t(0x80 | (channel & 15)), uint8_t(key & 0x7F), 0x40}});
}

std::vector<uint8_t> TMidiWriter::Build(uint32_t endTick) const
{
    std::vector<TEvent> events = m_events;
    // Sorts by tick, then by that order; the stable sort keeps insertion order for equal pairs.
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> track;
    uint32_t at = 0;
    for (const TEvent& e : events) {
        PutVarLen(track, e.tick - at);
        at = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track event lands at endTick, or right after the last event when that comes
    // later.
    PutVarLen(track, endTick > at ? endTick - at : 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    // Format 0, one track, then the division in ticks per quarter.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(m_division >> 8), uint8_t(m_division)};
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe32(out, uint32_t(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

std::vector<uint8_t> MakeDemoPiece()
{
    // Eight bars in C major at 84 beats a minute: piano melody over soft strings and a
    // plucked bass, I-vi-IV-V twice; the last bar leads back to the first, as
    // the piece is played in a loop.
    const uint32_t q = 480, bar = 4 * q;
    TMidiWriter w(q);
    // 60000000 / 84 = 714285 microseconds per quarter note.
    w.Tempo(0, 60000000 / 84);
    w.Program(0, 0, 0);   // acoustic grand piano
    w.Program(0, 1, 48);  // string ensemble
    w.Program(0, 2, 32);  // acoustic bass
    // Controller 7 is each channel's volume.
    w.Controller(0, 0, 7, 110);
    w.Controller(0, 1, 7, 70);
    w.Controller(0, 2, 7, 90);
    w.Controller(0, 0, 91, 50); // a little reverb
    w.Controller(0, 1, 91, 70);

    const uint8_t chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                                  {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const uint8_t roots[8] = {36, 33, 41, 43, 36, 33, 41, 43};
    for (uint32_t b = 0; b < 8; ++b) {
        for (uint8_t k : chords[b])
            w.Note(b * bar, bar - 20, 1, k, 60);
        // The bass plays the root on beat one and the fifth (root + 7) on beat three, each half a
        // bar less 10 ticks.
        w.Note(b * bar, 2 * q - 10, 2, roots[b], 85);
        w.Note(b * bar + 2 * q, 2 * q - 10, 2, uint8_t(roots[b] + 7), 75);
    }
    // The melody: (bar, beat in eighths, length in eighths, key).
    struct N {
        uint8_t bar, at, len, key;
    };
    const N melody[] = {
        {0, 0, 2, 76}, {0, 2, 2, 79}, {0, 4, 3, 84}, {0, 7, 1, 83},
        {1, 0, 2, 81}, {1, 2, 2, 76}, {1, 4, 4, 72},
        {2, 0, 2, 77}, {2, 2, 2, 81}, {2, 4, 2, 84}, {2, 6, 2, 81},
        {3, 0, 3, 79}, {3, 3, 1, 77}, {3, 4, 4, 74},
        {4, 0, 2, 76}, {4, 2, 2, 79}, {4, 4, 3, 84}, {4, 7, 1, 86},
        {5, 0, 2, 88}, {5, 2, 2, 84}, {5, 4, 4, 81},
        {6, 0, 2, 77}, {6, 2, 2, 81}, {6, 4, 2, 79}, {6, 6, 2, 77},
        {7, 0, 2, 77}, {7, 2, 2, 74}, {7, 4, 4, 71},
    };
    for (const N& n : melody)
        w.Note(n.bar * bar + n.at * q / 2, n.len * q / 2 - 15, 0, n.key, 92);
    // The end-of-track event comes at 8 * 1920 = 15360, the end of the eighth bar, after the last
    // note-off at 15345, so the loop lasts exactly eight bars.
    return w.Build(8 * bar);
}
