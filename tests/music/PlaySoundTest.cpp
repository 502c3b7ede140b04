// The music player against a device double and a mixer double: the volume scale, the
// loop rule, and how notices travel to it.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <thread>

#include "QtTestMain.h"
#include "uPlaySound.h"

namespace {

// Shared by the test and the fake device, so calls stay readable after the player has destroyed
// the device. sink holds the last sink passed to Open, and statusThreads holds the thread of each
// Status call.
struct TDeviceLog {
    std::vector<std::string> calls; // "play", "stop", "seek", "close"
    std::shared_ptr<TNotifySink> sink;
    std::vector<std::thread::id> statusThreads;
};

// Device double whose command results the test sets between calls; each call is recorded in the
// shared log.
class TFakeDevice final : public IMediaDevice {
public:
    explicit TFakeDevice(std::shared_ptr<TDeviceLog> log) : m_log(std::move(log)) {}

    bool openResult = true;
    bool playResult = true;
    bool stopResult = true;
    uint32_t mode = MODE_STOP;
    uint32_t length = 5000;
    uint32_t position = 0;

    // Keeps the sink even when the open fails, and fails for an empty file name whatever
    // openResult says.
    bool Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink) override
    {
        m_log->sink = std::move(sink);
        return openResult && !fileName.empty();
    }
    bool Play() override { return Record("play", playResult); }
    bool Stop() override { return Record("stop", stopResult); }
    bool SeekToStart() override { return Record("seek", true); }
    bool Status(TStatusItem item, uint32_t& value) override
    {
        m_log->statusThreads.push_back(std::this_thread::get_id());
        // Mode gives mode, Length gives length, and every other item gives position.
        value = item == TStatusItem::Mode ? mode : item == TStatusItem::Length ? length : position;
        return true;
    }
    void Close() override { m_log->calls.push_back("close"); }

private:
    bool Record(const char* what, bool result)
    {
        m_log->calls.push_back(what);
        return result;
    }
    std::shared_ptr<TDeviceLog> m_log;
};

// Mixer double that appends each write to a vector the test owns; hasControl false makes the
// control lookup fail.
class TFakeMixer final : public IVolumeMixer {
public:
    TFakeMixer(uint32_t value, std::vector<uint32_t>* writes, bool hasControl = true)
        : m_value(value), m_writes(writes), m_hasControl(hasControl) {}
    bool FindVolumeControl() override { return m_hasControl; }
    bool ReadVolume(uint32_t& value) override
    {
        value = m_value;
        return true;
    }
    bool WriteVolume(uint32_t value) override
    {
        m_writes->push_back(value);
        m_value = value;
        return true;
    }

private:
    uint32_t m_value;
    std::vector<uint32_t>* m_writes;
    bool m_hasControl;
};

struct TRig {
    std::shared_ptr<TDeviceLog> log = std::make_shared<TDeviceLog>();
    // Raw pointer into the device the player owns, so it is valid only while player lives.
    TFakeDevice* device = nullptr;
    std::vector<uint32_t> writes;
    std::unique_ptr<TPlaySound> player;

    // withMixer false hands the player a null mixer.
    explicit TRig(const std::string& name, uint32_t mixerValue = 0, bool withMixer = true)
    {
        auto d = std::make_unique<TFakeDevice>(log);
        device = d.get();
        std::unique_ptr<IVolumeMixer> mixer;
        if (withMixer)
            mixer = std::make_unique<TFakeMixer>(mixerValue, &writes);
        player = std::make_unique<TPlaySound>(name, std::move(d), std::move(mixer));
    }
    // A notice from the device, delivered the way the real one is: posted, then served.
    void Notice()
    {
        // Clears the log first, so afterwards calls holds only what the notice caused.
        log->calls.clear();
        log->sink->Post();
        // The handler runs here on the test thread, not inside Post.
        QCoreApplication::sendPostedEvents();
    }
};

// A loop restart: back to the start, then play.
const std::vector<std::string> kRestart = {"seek", "play"};

} // namespace

TEST(PlaySound, VolumeIsReadFromTheMixerInSixteenSteps)
{
    // The level is the value divided by 4096, capped at 15: 61439 / 4096 is 14.99 and gives 14,
    // 4095 gives 0, and 65535 caps to 15.
    const std::pair<uint32_t, uint8_t> cases[] = {{65535, 15}, {61440, 15}, {61439, 14}, {32768, 8}, {4096, 1}, {4095, 0}, {0, 0}};
    for (auto [value, level] : cases) {
        TRig rig("song.mid", value);
        EXPECT_EQ(rig.player->Volume(), level) << value;
        EXPECT_TRUE(rig.writes.empty());
    }
}

// Each case gives the mixer's start value, the level set, the level read back and the writes
// expected.
TEST(PlaySound, SetVolumeWritesTheLevelTimes4096)
{
    struct Case {
        uint32_t mixer;
        uint8_t level;
        uint8_t volume;
        std::vector<uint32_t> writes;
    } cases[] = {
        {0, 10, 10, {40960}},
        {65535, 20, 15, {61440}}, // 20 differs from 15 before it is cut to 15
        {65535, 15, 15, {}},      // the same level sends nothing
        {65535, 14, 14, {57344}},
        {4096, 0, 0, {0}},
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TRig rig("song.mid", c.mixer);
        rig.player->SetVolume(c.level);
        EXPECT_EQ(rig.player->Volume(), c.volume) << int(c.level);
        EXPECT_EQ(rig.writes, c.writes) << int(c.level);
    }
}

TEST(PlaySound, WithoutMixerOrControlTheLevelIsOnlyStored)
{
    // Covers both a null mixer and a mixer whose control cannot be found.
    for (bool mixerWithoutControl : {false, true}) {
        auto log = std::make_shared<TDeviceLog>();
        std::vector<uint32_t> writes;
        std::unique_ptr<IVolumeMixer> mixer;
        if (mixerWithoutControl)
            mixer = std::make_unique<TFakeMixer>(65535, &writes, false);
        // The empty name keeps the device closed.
        TPlaySound player("", std::make_unique<TFakeDevice>(log), std::move(mixer));
        EXPECT_FALSE(player.DeviceOpen());
        EXPECT_EQ(player.Volume(), 0);
        player.SetVolume(7);
        EXPECT_EQ(player.Volume(), 7);
        player.SetVolume(30);
        // 30 is stored cut to 15.
        EXPECT_EQ(player.Volume(), 15);
        EXPECT_TRUE(writes.empty());
    }
}

TEST(PlaySound, WithoutDevicePlayAndStopFailAndNothingIsSent)
{
    // The empty name makes Open fail, so the player has no device.
    TRig rig("");
    EXPECT_FALSE(rig.player->DeviceOpen());
    EXPECT_FALSE(rig.player->Play());
    EXPECT_FALSE(rig.player->Stop());
    EXPECT_FALSE(rig.player->Playing());
    rig.player.reset();
    // A device that never opened is not closed on destruction either.
    EXPECT_TRUE(rig.log->calls.empty()); // not even a close
}

// Playing changes only when the device accepts Play or Stop.
TEST(PlaySound, PlayingFollowsOnlyAcceptedCommands)
{
    TRig rig("song.mid");
    ASSERT_TRUE(rig.player->DeviceOpen());
    rig.device->playResult = false;
    EXPECT_FALSE(rig.player->Play());
    EXPECT_FALSE(rig.player->Playing());
    rig.device->playResult = true;
    EXPECT_TRUE(rig.player->Play());
    EXPECT_TRUE(rig.player->Playing());
    rig.device->stopResult = false;
    EXPECT_FALSE(rig.player->Stop());
    EXPECT_TRUE(rig.player->Playing());
    rig.device->stopResult = true;
    EXPECT_TRUE(rig.player->Stop());
    EXPECT_FALSE(rig.player->Playing());
    // Play after Stop gives no start position: the device goes on where it was.
    rig.log->calls.clear();
    EXPECT_TRUE(rig.player->Play());
    EXPECT_EQ(rig.log->calls, std::vector<std::string>{"play"});
}

// A notice restarts only while playing, and then either when a ".mid" name sees the stop mode or
// when any name is in the play mode with its position equal to its length.
TEST(PlaySound, LoopRule)
{
    struct Case {
        const char* name;
        bool playing; // Play succeeded and no Stop followed
        uint32_t mode, length, position;
        bool restarts;
    } cases[] = {
        {"/tmp/album.mid", true, MODE_STOP, 5000, 5000, true},
        {"/tmp/album.Mid", true, MODE_STOP, 5000, 5000, true},
        {"/tmp/album.MID", true, MODE_STOP, 5000, 1200, true}, // a stop anywhere counts
        {"/tmp/album.midi", true, MODE_STOP, 5000, 5000, false},
        {"/tmp/album.wav", true, MODE_STOP, 5000, 5000, false},
        {"/tmp/x.mid/album", true, MODE_STOP, 5000, 5000, false}, // the dot is not in the name
        {"/tmp/album.mid", false, MODE_STOP, 5000, 5000, false},  // stopped by Stop
        {"/tmp/album.wav", true, MODE_PLAY, 5000, 5000, true},   // playing at its very end
        {"/tmp/album.wav", true, MODE_PLAY, 5000, 4999, false},
        {"/tmp/album.mid", true, MODE_PLAY, 5000, 300, false},
        {"/tmp/album.mid", true, 527, 5000, 5000, false}, // any other mode
    };
    // A fresh rig for each case, so no log or state carries over.
    for (const Case& c : cases) {
        TRig rig(c.name);
        ASSERT_TRUE(rig.player->Play());
        if (!c.playing)
            ASSERT_TRUE(rig.player->Stop());
        rig.device->mode = c.mode;
        rig.device->length = c.length;
        rig.device->position = c.position;
        // The device values are set before the notice, so the loop check reads them.
        rig.Notice();
        EXPECT_EQ(rig.log->calls, c.restarts ? kRestart : std::vector<std::string>{}) << c.name << " mode " << c.mode;
        EXPECT_EQ(rig.player->Playing(), c.playing) << c.name;
    }
}

// Upper-cases the text from the last dot of the last path component, the dot included; it is empty
// when that component has no dot.
TEST(PlaySound, UpperExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.mid", ".MID"}, {"/x/y/Song.Mid", ".MID"}, {"a.b.midi", ".MIDI"}, {"/x.d/noext", ""}, {"", ""}, {"/x/.mid", ".MID"}};
    for (auto [name, ext] : cases)
        EXPECT_EQ(TPlaySound::UpperExtension(name), ext) << name;
}

TEST(PlaySound, NoticesFromAnyThreadAreHandledOnTheUiThread)
{
    TRig rig("song.mid");
    ASSERT_TRUE(rig.player->Play());
    rig.log->calls.clear();
    // Posting from another thread must only queue the notice.
    std::thread audio([sink = rig.log->sink] { sink->Post(); });
    audio.join();
    EXPECT_TRUE(rig.log->calls.empty()); // posted, not run on the sender's thread
    rig.log->statusThreads.clear();
    // Serving the queue on this thread runs the restart, and each Status call made by it must come
    // from here.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.log->calls, kRestart);
    ASSERT_FALSE(rig.log->statusThreads.empty());
    for (auto id : rig.log->statusThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// A notice queued before the player is destroyed, and one posted after its close, must both be
// dropped when the queue is served.
TEST(PlaySound, NoticeArrivingAfterDestructionIsDropped)
{
    TRig rig("song.mid");
    ASSERT_TRUE(rig.player->Play());
    std::shared_ptr<TNotifySink> sink = rig.log->sink;
    sink->Post(); // in the queue when the player goes
    rig.player.reset();
    // Destroying an open player closes its device.
    EXPECT_EQ(rig.log->calls.back(), "close");
    sink->Post(); // the device's last word after its close
    rig.log->calls.clear();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(rig.log->calls.empty());
}

QUILLANE_QT_TEST_MAIN
