#pragma once
// Small music files for the tests: a MIDI piece of a given length and a sine WAV.
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "MidiFile.h"

inline std::string WriteBytes(const QTemporaryDir& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Quarter notes at 120 beats a minute (500 ms each), `notes` of them, piano.
inline std::vector<uint8_t> MakeMidi(int notes)
{
    TMidiWriter w(480);
    w.Tempo(0, 500000);
    w.Program(0, 0, 0);
    for (int i = 0; i < notes; ++i)
        w.Note(uint32_t(i) * 480, 400, 0, uint8_t(60 + 2 * i), 100);
    return w.Build(uint32_t(notes) * 480);
}

// 3.0 s: a note at 0, silence from 0.2 s to 2.0 s, then notes at 2.0 s and 2.4 s with the
// sustain pedal held down from 2.4 s to the end. What sounds in the silence of a second
// pass is left over from the pass before.
inline std::vector<uint8_t> MakePedalHeldToTheEnd()
{
    TMidiWriter w(480);
    w.Tempo(0, 500000);
    w.Note(0, 180, 0, 60, 100);
    w.Note(1920, 200, 0, 69, 110);
    w.Controller(2400, 0, 64, 127);
    w.Note(2400, 200, 0, 64, 110);
    return w.Build(2880);
}

// 16-bit mono PCM, 22050 Hz, a 440 Hz sine.
inline std::vector<uint8_t> MakeWav(int ms)
{
    const uint32_t rate = 22050, frames = rate * uint32_t(ms) / 1000, bytes = frames * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + bytes);
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i])); };
    tag("RIFF"); put32(36 + bytes); tag("WAVE");
    tag("fmt "); put32(16); put16(1); put16(1); put32(rate); put32(rate * 2); put16(2); put16(16);
    tag("data"); put32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
        put16(uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    return out;
}
