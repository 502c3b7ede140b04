// A machine that lacks one of the music libraries, or has one too old for a function
// the player calls: music is unavailable, as without a sound server (no device, no
// volume control, every music command refused), with one line on stderr saying why; nothing
// crashes. Each case runs in a child process of its own, since the libraries load once
// per process.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "MusicFixtures.h"
#include "MusicLibraries.h"
#include "QtTestMain.h"
#include "uPlaySound.h"

namespace {

// The player's music with the libraries under other names; exits 0 when every music
// command was refused without a crash, 1 naming the first one that was not.
[[noreturn]] void PlayWith(const TMusicLibraries::TSonames& sonames, const std::string& fileName)
{
    TMusicLibraries::SetSonamesForTest(sonames);
    auto fail = [](const char* what) {
        std::fprintf(stderr, "unexpected: %s\n", what);
        std::exit(1);
    };
    {
        TPlaySound player(fileName); // the real device and the real mixer
        if (player.DeviceOpen())
            fail("the device opened");
        if (player.Play() || player.Stop())
            fail("a music command succeeded");
        player.SetVolume(7); // no mixer to write to
    }
    if (TMusicLibraries::Get() != nullptr)
        fail("the libraries count as loaded");
    std::exit(0);
}

} // namespace

TEST(MusicLibraries, MissingLibraryOrFunctionLeavesTheAlbumWithoutMusic)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const std::string midi = WriteBytes(dir, "piece.mid", MakeMidi(2));
    const std::string wav = WriteBytes(dir, "tone.wav", MakeWav(200));
    auto with = [](int index, const char* soname) {
        TMusicLibraries::TSonames s = TMusicLibraries::kSonames;
        s[size_t(index)] = soname;
        return s;
    };
    const struct {
        TMusicLibraries::TSonames sonames;
        const char* stderrMatch;
    } cases[] = {
        // The first library opened.
        {with(0, "libquillane-absent-sdl.so.0"), "music is unavailable: libquillane-absent-sdl.so.0: cannot open"},
        // The last, after the other three loaded: no half-loaded set is handed out.
        {with(3, "libquillane-absent-alsa.so.2"), "music is unavailable: libquillane-absent-alsa.so.2: cannot open"},
        // A library that loads but lacks the functions.
        {with(1, "libm.so.6"), "music is unavailable: libm.so.6 has no Mix_OpenAudioDevice"},
    };
    for (const auto& c : cases)
        for (const std::string& name : {midi, wav})
            EXPECT_EXIT(PlayWith(c.sonames, name), ::testing::ExitedWithCode(0), c.stderrMatch) << name;
}

QUILLANE_QT_TEST_MAIN
