// A machine without any sound card and no audio driver named: the player still opens
// its music (into the dummy driver), and ALSA, SDL and fluidsynth print nothing.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "MusicFixtures.h"
#include "QtTestMain.h"
#include "uPlaySound.h"

namespace {

// Runs fn with stderr going to a file; returns what was written there.
std::string CaptureStderr(const QTemporaryDir& dir, const std::function<void()>& fn)
{
    const std::string path = QDir(dir.path()).filePath("stderr.txt").toStdString();
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    dup2(fileno(f), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(AudioFallback, OpensSilentlyWithoutAnAudioDriverNamed)
{
    unsetenv("SDL_AUDIODRIVER");
    QTemporaryDir dir;
    const std::string midi = WriteBytes(dir, "piece.mid", MakeMidi(2));
    const std::string wav = WriteBytes(dir, "tone.wav", MakeWav(200));
    const std::string noise = CaptureStderr(dir, [&] {
        for (const std::string& name : {midi, wav}) {
            TPlaySound player(name); // the real device and the real mixer
            EXPECT_TRUE(player.DeviceOpen()) << name;
            EXPECT_TRUE(player.Play()) << name;
            EXPECT_TRUE(player.Stop()) << name;
            player.SetVolume(uint8_t(player.Volume() == 15 ? 14 : player.Volume() + 1));
        }
        TPlaySound none("");
        EXPECT_FALSE(none.DeviceOpen());
    });
    EXPECT_EQ(noise, "");
}

QUILLANE_QT_TEST_MAIN
