#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the media device needs to know about a Standard MIDI File before handing it to
// the synthesizer's player: that it is well formed (the player itself accepts almost
// anything), and its timing, so the device can report length and position in
// milliseconds and tell the exact end of the piece.
struct TMidiInfo {
    struct TTempo {
        uint32_t tick;
        uint32_t usPerQuarter;
    };
    uint16_t format = 0;
    uint16_t tracks = 0;
    uint16_t division = 0; // ticks per quarter note
    uint32_t endTick = 0;  // the last track's end
    std::vector<TTempo> tempos; // sorted by tick; the first is at tick 0

    // Microseconds from the start to the given tick, through the tempo map.
    uint64_t TickToUs(uint32_t tick) const;
    uint32_t LengthMs() const { return uint32_t((TickToUs(endTick) + 500) / 1000); }
};

// True when the bytes start like a Standard MIDI File ("MThd").
bool IsMidiData(const std::vector<uint8_t>& data);

// Reads a Standard MIDI File (also one wrapped in a RIFF "RMID" file) and returns the
// plain file in `smf`. Fails with a message for anything malformed or truncated, and for
// SMPTE time division, which the synthesizer's player does not support.
std::optional<TMidiInfo> ParseMidi(const std::vector<uint8_t>& data, std::vector<uint8_t>& smf,
                                   std::string& error);

// Builds a format-0 Standard MIDI File from timed events.
class TMidiWriter {
public:
    explicit TMidiWriter(uint16_t division = 480) : m_division(division) {}

    void Tempo(uint32_t tick, uint32_t usPerQuarter);
    void Program(uint32_t tick, uint8_t channel, uint8_t program);
    void Controller(uint32_t tick, uint8_t channel, uint8_t controller, uint8_t value);
    // A note from `tick` lasting `length` ticks.
    void Note(uint32_t tick, uint32_t length, uint8_t channel, uint8_t key, uint8_t velocity);
    // The file, ending at the later of `endTick` and the last event.
    std::vector<uint8_t> Build(uint32_t endTick = 0) const;

private:
    struct TEvent {
        uint32_t tick;
        int order; // note-offs before everything else at the same tick
        std::vector<uint8_t> bytes;
    };
    uint16_t m_division;
    std::vector<TEvent> m_events;
};

// The short piece the demo album carries: a gentle eight-bar tune with chords.
std::vector<uint8_t> MakeDemoPiece();
