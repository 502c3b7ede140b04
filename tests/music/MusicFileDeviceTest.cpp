// The player's device picks a device for each file it opens: one device object goes
// from MIDI to WAV and back, and holds the music stream only while a file is open (the
// dummy audio driver in tests).
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MediaDevice.h"
#include "MusicFixtures.h"

namespace {

uint32_t Length(IMediaDevice& device)
{
    uint32_t value = 0;
    return device.Status(TStatusItem::Length, value) ? value : UINT32_MAX;
}

} // namespace

TEST(MusicFileDevice, OneDeviceOpensEachKindInTurnAndHoldsTheStreamOnlyWhileOpen)
{
    QTemporaryDir dir;
    const std::string midi = WriteBytes(dir, "piece.mid", MakeMidi(2)); // 1000 ms
    const std::string wav = WriteBytes(dir, "tone.wav", MakeWav(250));
    const std::string text = WriteBytes(dir, "notes.mid", {'h', 'e', 'l', 'l', 'o', '\n'});
    const auto sink = std::make_shared<TNotifySink>(); // no window: notices go nowhere
    auto a = CreateSdlMediaDevice();
    auto b = CreateSdlMediaDevice();

    ASSERT_TRUE(a->Open(midi, sink));
    EXPECT_EQ(Length(*a), 1000u);
    ASSERT_TRUE(a->Open(wav, sink));
    EXPECT_EQ(Length(*a), 250u);
    ASSERT_TRUE(a->Play());
    EXPECT_FALSE(b->Open(midi, sink)) << "a second device while the first holds the music stream";

    // A file of no known kind leaves the device closed, its stream free.
    EXPECT_FALSE(a->Open(text, sink));
    EXPECT_FALSE(a->Play());
    EXPECT_EQ(Length(*a), UINT32_MAX);
    ASSERT_TRUE(b->Open(midi, sink));
    EXPECT_EQ(Length(*b), 1000u);
    b->Close();
    ASSERT_TRUE(a->Open(midi, sink));
    EXPECT_EQ(Length(*a), 1000u);
}
