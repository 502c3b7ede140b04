// The player on the real SDL2_mixer device (the dummy audio driver in tests): what
// opens, how a MIDI piece loops, and that stopping keeps the position. Waits are for
// conditions, with a generous bound, never for a span of time.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "MusicFixtures.h"
#include "QtTestMain.h"
#include "uPlaySound.h"

namespace {

// Passes everything to the real device and counts the seeks, so a test sees restarts.
class TCountingDevice final : public IMediaDevice {
public:
    // The device takes ownership of the wrapped device, while `seeks` points at a counter owned by
    // the caller, which must outlive this device.
    TCountingDevice(std::unique_ptr<IMediaDevice> real, int* seeks) : m_real(std::move(real)), m_seeks(seeks) {}
    bool Open(const std::string& f, std::shared_ptr<TNotifySink> s) override { return m_real->Open(f, std::move(s)); }
    bool Play() override { return m_real->Play(); }
    bool Stop() override { return m_real->Stop(); }
    // The count goes up before forwarding, so a seek the real device refuses is still counted; the
    // tests read any count above zero as the player having rewound the piece.
    bool SeekToStart() override
    {
        ++*m_seeks;
        return m_real->SeekToStart();
    }
    bool Status(TStatusItem i, uint32_t& v) override { return m_real->Status(i, v); }
    void Close() override { m_real->Close(); }

private:
    // Owned; the pointer below is not.
    std::unique_ptr<IMediaDevice> m_real;
    int* m_seeks;
};

// Builds a player over a counting device and keeps a plain pointer to that device, which stays
// valid only while `player` holds it. The device keeps the address of `seeks`, so a rig is used
// where it was constructed.
struct TRealRig {
    int seeks = 0;
    TCountingDevice* device = nullptr;
    std::unique_ptr<TPlaySound> player;

    explicit TRealRig(const std::string& name)
    {
        // The device is built with the counter's address and its pointer taken before ownership
        // passes into the player; after the move `d` is empty.
        auto d = std::make_unique<TCountingDevice>(CreateSdlMediaDevice(), &seeks);
        device = d.get();
        player = std::make_unique<TPlaySound>(name, std::move(d), nullptr);
    }
    // Reads straight from the device, past the player. A refused query fails the test and returns
    // 0.
    uint32_t Status(TStatusItem item)
    {
        uint32_t v = 0;
        EXPECT_TRUE(device->Status(item, v));
        return v;
    }
};

// Waits until `done` holds; `serve` also lets the UI thread handle notices meanwhile.
bool WaitFor(const std::function<bool()>& done, bool serve)
{
    // Polls every 2 ms for up to 20 seconds and returns false on timeout, so a caller's ASSERT
    // fails instead of the run hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Delivering posted events lets end notices from the audio thread reach the player, which
        // may then rewind; with `serve` false they stay queued, as the tests that check a queued
        // notice need.
        if (serve)
            QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class MediaDevice : public ::testing::Test {
protected:
    // Each test gets its own temporary directory, removed with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(MediaDevice, UnplayableFilesDoNotOpen)
{
    std::vector<uint8_t> random(4000);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t((i * 7919) >> 3);
    const std::vector<uint8_t> midi = MakeMidi(3);
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    // The given first bytes followed by the pattern.
    auto withMagic = [&](const char* magic) {
        std::vector<uint8_t> bytes(magic, magic + std::strlen(magic));
        bytes.insert(bytes.end(), random.begin(), random.end());
        return bytes;
    };
    const std::string cases[] = {
        "",
        QDir(dir.path()).filePath("missing.mid").toStdString(),
        dir.path().toStdString(), // a directory
        WriteBytes(dir, "empty.mid", {}),
        WriteBytes(dir, "random.mid", random),
        WriteBytes(dir, "cut.mid", std::vector<uint8_t>(midi.begin(), midi.begin() + long(midi.size()) - 8)),
        WriteBytes(dir, "text.wav", text),
        WriteBytes(dir, "text.ogg", text),
        WriteBytes(dir, "random.mp3", std::vector<uint8_t>(random.begin() + 1, random.end())),
        WriteBytes(dir, "notes.txt", text),
        // The right first bytes, then garbage.
        WriteBytes(dir, "bad.ogg", withMagic("OggS")),
        WriteBytes(dir, "bad.flac", withMagic("fLaC")),
        WriteBytes(dir, "bad.mp3", withMagic("\xFF\xFB\x90\x00")),
        WriteBytes(dir, "bad.wav", [] { auto w = MakeWav(100); w[20] = 0x34; w[21] = 0x12; return w; }()), // format 0x1234
        // A piece past the 16 MB a MIDI file may have.
        WriteBytes(dir, "huge.mid", [&] { auto m = midi; m.resize((16u << 20) + 1); return m; }()),
    };
    // Every case must neither open nor play.
    for (const std::string& name : cases) {
        TRealRig rig(name);
        EXPECT_FALSE(rig.player->DeviceOpen()) << name;
        EXPECT_FALSE(rig.player->Play()) << name;
    }
}

TEST_F(MediaDevice, FilesOpenByTheirContentWhateverTheirName)
{
    const std::string cases[] = {
        WriteBytes(dir, "piece.mid", MakeMidi(2)),
        WriteBytes(dir, "piece.midi", MakeMidi(2)),
        WriteBytes(dir, "piece", MakeMidi(2)),
        WriteBytes(dir, "tone.wav", MakeWav(100)),
        WriteBytes(dir, "tone.mid", MakeWav(100)),
        // Read in pieces as it grows: a track longer than a piece, up to the limit exactly.
        WriteBytes(dir, "long.mid", [] {
            // 20000 notes, each starting 48 units after the one before, pitches cycling through 36
            // values from 48.
            TMidiWriter w(480);
            for (int i = 0; i < 20000; ++i)
                w.Note(uint32_t(i) * 48, 40, 0, uint8_t(48 + i % 36), 100);
            return w.Build(20000u * 48);
        }()),
        WriteBytes(dir, "limit.mid", [] { auto m = MakeMidi(2); m.resize(16u << 20); return m; }()),
        WriteBytes(dir, "piece.rmi", [] {
            const std::vector<uint8_t> smf = MakeMidi(2);
            const uint32_t n = uint32_t(smf.size());
            // A RIFF wrapper whose `data` chunk carries the piece, its length written
            // little-endian from `n`.
            std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a',
                                         uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
            riff.insert(riff.end(), smf.begin(), smf.end());
            return riff;
        }()),
    };
    for (const std::string& name : cases) {
        TRealRig rig(name);
        EXPECT_TRUE(rig.player->DeviceOpen()) << name;
    }
}

TEST_F(MediaDevice, MidiReportsItsLengthAndRewindsExactly)
{
    TRealRig rig(WriteBytes(dir, "piece.mid", MakeMidi(3)));
    ASSERT_TRUE(rig.player->DeviceOpen());
    // `MakeMidi(3)` gives 1500 ms; `MakeMidi(1)` gives 500, as a later test checks.
    EXPECT_EQ(rig.Status(TStatusItem::Length), 1500u);
    EXPECT_EQ(rig.Status(TStatusItem::Position), 0u);
    EXPECT_EQ(rig.Status(TStatusItem::Mode), MODE_STOP);
    ASSERT_TRUE(rig.player->Play());
    EXPECT_EQ(rig.Status(TStatusItem::Mode), MODE_PLAY);
    ASSERT_TRUE(WaitFor([&] { return rig.Status(TStatusItem::Position) >= 200; }, true));
    // The seek goes to the device directly, so it is counted; it leaves the piece at 0 and
    // stopped.
    ASSERT_TRUE(rig.device->SeekToStart());
    EXPECT_EQ(rig.Status(TStatusItem::Position), 0u);
    EXPECT_EQ(rig.Status(TStatusItem::Mode), MODE_STOP);
}

TEST_F(MediaDevice, MidiStartsAgainWhileSwitchedOn)
{
    TRealRig rig(WriteBytes(dir, "short.mid", MakeMidi(1)));
    ASSERT_TRUE(rig.player->Play());
    // With notices served, the player rewinds the piece at each end while switched on; two seeks
    // show at least two restarts.
    ASSERT_TRUE(WaitFor([&] { return rig.seeks >= 2; }, true));
    EXPECT_TRUE(rig.player->Playing());
}

TEST_F(MediaDevice, MidiEndingAfterStopIsNotStartedAgain)
{
    TRealRig rig(WriteBytes(dir, "short.mid", MakeMidi(1)));
    ASSERT_TRUE(rig.player->Play());
    // The piece reaches its end; its notice waits in the queue while the music is
    // switched off.
    ASSERT_TRUE(WaitFor([&] { return rig.Status(TStatusItem::Mode) == MODE_STOP; }, false));
    EXPECT_EQ(rig.Status(TStatusItem::Position), 500u);
    ASSERT_TRUE(rig.player->Stop());
    // The notice arrives only now, after Stop; no seek shows the player ignored it.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.seeks, 0);
    EXPECT_EQ(rig.Status(TStatusItem::Mode), MODE_STOP);
    EXPECT_FALSE(rig.player->Playing());
}

TEST_F(MediaDevice, WavIsNotStartedAgain)
{
    TRealRig rig(WriteBytes(dir, "tone.wav", MakeWav(150)));
    ASSERT_TRUE(rig.player->DeviceOpen());
    EXPECT_EQ(rig.Status(TStatusItem::Length), 150u);
    ASSERT_TRUE(rig.player->Play());
    ASSERT_TRUE(WaitFor([&] { return rig.Status(TStatusItem::Mode) == MODE_STOP; }, false));
    // Several rounds of delivery give the end notice every chance to act; a wav must still not be
    // rewound.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.seeks, 0);
    EXPECT_EQ(rig.Status(TStatusItem::Mode), MODE_STOP);
    EXPECT_EQ(rig.Status(TStatusItem::Position), 150u);
    EXPECT_TRUE(rig.player->Playing()); // the music has ended, but is still switched on
}

TEST_F(MediaDevice, PlayAfterStopGoesOnWhereItStopped)
{
    // A MIDI piece and a wav, each 3000 ms long, so 300 ms in is well before either ends.
    const std::string cases[] = {WriteBytes(dir, "piece.mid", MakeMidi(6)), WriteBytes(dir, "tone.wav", MakeWav(3000))};
    for (const std::string& name : cases) {
        TRealRig rig(name);
        ASSERT_TRUE(rig.player->Play()) << name;
        ASSERT_TRUE(WaitFor([&] { return rig.Status(TStatusItem::Position) >= 300; }, true)) << name;
        ASSERT_TRUE(rig.player->Stop());
        const uint32_t stoppedAt = rig.Status(TStatusItem::Position);
        EXPECT_EQ(rig.Status(TStatusItem::Mode), MODE_STOP);
        ASSERT_TRUE(rig.player->Play());
        // Play resumes at the stopped position or later; the seek count below shows no rewind
        // happened.
        EXPECT_GE(rig.Status(TStatusItem::Position), stoppedAt) << name;
        ASSERT_TRUE(WaitFor([&] { return rig.Status(TStatusItem::Position) >= stoppedAt + 100; }, true)) << name;
        EXPECT_EQ(rig.seeks, 0) << name;
    }
}

TEST_F(MediaDevice, PlayerGoesWhilePlayingOrWithItsEndNoticeQueued)
{
    const std::string cases[] = {WriteBytes(dir, "short.mid", MakeMidi(1)), WriteBytes(dir, "tone.wav", MakeWav(100))};
    for (const std::string& name : cases) {
        // Each file is tested twice: once destroyed mid-play, once after its end notice is already
        // queued.
        for (bool waitForEnd : {false, true}) {
            TRealRig rig(name);
            ASSERT_TRUE(rig.player->Play()) << name;
            if (waitForEnd) {
                ASSERT_TRUE(WaitFor([&] { return rig.Status(TStatusItem::Mode) == MODE_STOP; }, false)) << name;
            }
            // Destroying the player while the audio thread may still post a notice.
            rig.player.reset(); // the audio thread may be posting right now
            // Delivering whatever was queued must not reach the destroyed player; no seek is the
            // evidence.
            QCoreApplication::sendPostedEvents(); // whatever was queued finds no player
            EXPECT_EQ(rig.seeks, 0) << name;
        }
    }
}

QUILLANE_QT_TEST_MAIN
