// What the music actually sounds like, through SDL's disk audio driver: the rendered
// MIDI is not silence and a stopped piece falls silent.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "MusicFixtures.h"
#include "QtTestMain.h"
#include "uPlaySound.h"

namespace {

// Root mean square of 16-bit stereo frames [from, to) of the raw output.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 2 * from; i < 2 * to && i < samples.size(); ++i, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace

// Waits until the disk driver has written `frames` frames (bounded, not timed).
bool WaitForFrames(const std::string& raw, size_t frames)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code e;
    while (std::filesystem::file_size(raw, e) < frames * 4 || e) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(AudioOutput, MidiPieceIsAudibleAndStopsSounding)
{
    QTemporaryDir dir;
    const std::string raw = QDir(dir.path()).filePath("out.raw").toStdString();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1); // a 23 ms buffer every 4 ms: faster than real time
    TPlaySound player(WriteBytes(dir, "piece.mid", MakeMidi(4)), CreateSdlMediaDevice(), nullptr);
    ASSERT_TRUE(player.DeviceOpen());
    ASSERT_TRUE(WaitForFrames(raw, 4410));
    ASSERT_TRUE(player.Play());
    const size_t playFrom = std::filesystem::file_size(raw) / 4;
    // One second of the piece: four notes of 400 ms in each 500 ms.
    ASSERT_TRUE(WaitForFrames(raw, playFrom + 44100 + 4096));
    ASSERT_TRUE(player.Stop());
    const size_t stoppedAt = std::filesystem::file_size(raw) / 4;
    // The last notes fade within a second after Stop; then silence.
    ASSERT_TRUE(WaitForFrames(raw, stoppedAt + 3 * 44100));
    const std::vector<int16_t> samples = ReadRaw(raw);
    EXPECT_LT(Rms(samples, 0, 4410), 1) << "sound before Play";
    EXPECT_GT(Rms(samples, playFrom, playFrom + 44100), 150) << "no sound after Play";
    EXPECT_LT(Rms(samples, stoppedAt + 44100, stoppedAt + 2 * 44100), 5) << "still sounding after Stop";
}

QUILLANE_QT_TEST_MAIN
