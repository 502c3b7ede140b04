#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ErrorCapture.h"
#include "Inbox.h"
#include "InitThread.h"
#include "Messages.h"
#include "PanelHost.h"
#include "ShowRules.h"
#include "SlideShowThread.h"
#include "TestAlbum.h"
#include "ViewerTestMain.h"
#include "uBrowser.h"
#include "uEffect.h"

namespace {

constexpr int ScreenWidth = 64;
constexpr int ScreenHeight = 48;

// One tick of a slide-show thread asleep on the clock; a step it hands over meanwhile
// is served here.
void Tick(TVirtualClock& clock)
{
    clock.WaitForSleepers(1);
    const size_t n = clock.SleepCount();
    clock.Advance(SlideShowTickMs);
    ServeUntil([&] { return clock.SleepCount() > n; });
}

class SlideShowThreadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TVirtualClock clock;
    TClockScope clockScope{clock};
    TCanvas canvas{ScreenWidth, ScreenHeight};
    TEffect effect{canvas, ScreenWidth, ScreenHeight};
    std::unique_ptr<TAlbumBrowser> browser;
    std::unique_ptr<TSlideShowThread> thread;
    int tick = 0;
    std::vector<int> changedAt; // the tick of each change of photo

    void Open(const TTestAlbum& album)
    {
        browser = std::make_unique<TAlbumBrowser>(WriteAlbum((dir.path() + "/album.bin").toStdString(), album),
                                                  ScreenWidth, ScreenHeight);
        ASSERT_TRUE(browser->Opened());
        browser->OnChange = [this](TAlbumBrowser*) { changedAt.push_back(tick); };
    }

    void RunTicks(int count, const std::function<void(int)>& beforeTick = {})
    {
        if (!thread)
            thread = std::make_unique<TSlideShowThread>(*browser, effect);
        for (int i = 0; i < count; ++i) {
            ++tick;
            if (beforeTick)
                beforeTick(tick);
            Tick(clock);
        }
    }

    void TearDown() override { thread.reset(); }
};

} // namespace

// A photo stays for the interval rounded up to whole ticks, and at least one tick.
TEST_F(SlideShowThreadTest, IntervalInTicks)
{
    struct TCase {
        uint16_t interval;
        int ticks;
        std::vector<int> changes;
    };
    const TCase cases[] = {
        {2000, 45, {20, 40}},
        {2050, 45, {21, 42}},
        {0, 3, {1, 2, 3}},
        {100, 3, {1, 2, 3}},
        {150, 5, {2, 4}},
    };
    for (const TCase& c : cases) {
        TTestAlbum album;
        album.Photos = {Colours[0], Colours[1], Colours[2]};
        album.Interval = c.interval;
        Open(album);
        tick = 0;
        changedAt.clear();
        RunTicks(c.ticks);
        EXPECT_EQ(changedAt, c.changes) << "interval " << c.interval;
        TearDown();
    }
}

// Photos with their own hold times stay for them; the others for the interval.
// Backward from photo 0: photo 0 (300 ms) -> 3 ticks, photo 2 (1250 ms) -> 13, photo 1
// (the interval, 500 ms) -> 5, photo 0 again -> 3.
TEST_F(SlideShowThreadTest, EachPhotoStaysForItsOwnHold)
{
    TTestAlbum album;
    album.Photos = {Colours[0], Colours[1], Colours[2]};
    album.Interval = 500;
    album.PhotoOrder = poBackward;
    album.Show.emplace();
    album.Show->Photos.resize(3);
    album.Show->Photos[0].HoldMs = 300;
    album.Show->Photos[2].HoldMs = 1250;
    Open(album);
    RunTicks(28);
    EXPECT_EQ(changedAt, (std::vector<int>{3, 16, 21, 24}));
    EXPECT_EQ(browser->CurrentIndex(), 2);
}

// While a transition runs the count holds, however long it runs.
TEST_F(SlideShowThreadTest, CountPausesWhileATransitionRuns)
{
    TTestAlbum album;
    album.Photos = {Colours[0], Colours[1], Colours[2]};
    album.Interval = 1000;
    Open(album);
    // Ticks 5..19 see a running transition: 15 ticks that do not count.
    RunTicks(40, [&](int t) { effect.SetRunning(t >= 5 && t < 20); });
    EXPECT_EQ(changedAt, (std::vector<int>{25, 35}));
    EXPECT_EQ(browser->CurrentIndex(), 2);
}

// A single photo in forward or backward order: every step does nothing and the main
// window is never told of a change, while the thread goes on ticking.
TEST_F(SlideShowThreadTest, SinglePhotoNeverChanges)
{
    for (uint8_t order : {uint8_t(poForward), uint8_t(poBackward)}) {
        TTestAlbum album;
        album.Photos = {Colours[0]};
        album.Interval = 0;
        album.PhotoOrder = order;
        Open(album);
        changedAt.clear();
        RunTicks(10);
        EXPECT_TRUE(changedAt.empty()) << int(order);
        EXPECT_EQ(clock.Sleeps().size() >= 10, true);
        TearDown();
    }
}

namespace {

class TRecordingHost : public TPanelHost {
public:
    std::vector<std::string>& log;
    explicit TRecordingHost(std::vector<std::string>& l) : log(l) {}
    void SendToMain(uint32_t message, uintptr_t, intptr_t) override
    {
        log.push_back(message == WM_SETUPMUSIC ? "setup music" : "message " + std::to_string(message));
    }
    void MainFormClick() override {}
    void CloseAlbum() override {}
    std::string AlbumTitle() const override { return {}; }
    std::string AlbumDescription() const override { return {}; }
};

// Lets a test act while the thumbnail thread decodes.
class THookedBrowser : public TAlbumBrowser {
public:
    using TAlbumBrowser::TAlbumBrowser;
    std::function<void()> OnThumbnailDecoded; // on the thumbnail thread
    void DecodePhoto(TBitmap& bitmap, const TPhotoEntry& entry, bool asThumbnail) override
    {
        TAlbumBrowser::DecodePhoto(bitmap, entry, asThumbnail);
        if (asThumbnail && OnThumbnailDecoded)
            OnThumbnailDecoded();
    }
};

class InitThreadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<std::string> log; // UI thread only
    TRecordingHost host{log};
    std::unique_ptr<THookedBrowser> browser;

    void Open(std::vector<QColor> photos)
    {
        TTestAlbum album;
        album.Photos = std::move(photos);
        album.PhotoSize = QSize(20, 10);
        browser = std::make_unique<THookedBrowser>(
            WriteAlbum((dir.path() + "/album.bin").toStdString(), album), 64, 48);
        ASSERT_TRUE(browser->Opened());
    }

    std::unique_ptr<TInitThread> Start()
    {
        return std::make_unique<TInitThread>(*browser, host, [this](int32_t index, const TBitmap& bitmap) {
            log.push_back("thumbnail " + std::to_string(index));
            // At the photo's own size, the photo's own colour.
            EXPECT_EQ(bitmap.Width, 20);
            EXPECT_EQ(bitmap.Height, 10);
            EXPECT_TRUE(ShowsColour(bitmap, Colours[size_t(index) % Colours.size()])) << index;
        });
    }
};

} // namespace

TEST_F(InitThreadTest, MusicFirstThenEveryThumbnailInIndexOrder)
{
    std::vector<QColor> photos;
    for (int i = 0; i < 12; ++i)
        photos.push_back(Colours[size_t(i) % Colours.size()]);
    Open(photos);
    auto thread = Start();
    ServeUntil([&] { return thread->Finished(); });
    std::vector<std::string> expected{"setup music"};
    for (int i = 0; i < 12; ++i)
        expected.push_back("thumbnail " + std::to_string(i));
    EXPECT_EQ(log, expected);
}

TEST_F(InitThreadTest, StopDuringAThumbnailLetsThatOneArriveAndNoMore)
{
    Open({Colours[0], Colours[1], Colours[2], Colours[3]});
    TInitThread* running = nullptr;
    int decoded = 0; // thumbnail thread only
    browser->OnThumbnailDecoded = [&] {
        // The pointer was set before the music set-up was served, which came first.
        if (++decoded == 2)
            running->Terminate();
    };
    auto thread = Start();
    running = thread.get();
    ServeUntil([&] { return thread->Finished(); });
    EXPECT_EQ(log, (std::vector<std::string>{"setup music", "thumbnail 0", "thumbnail 1"}));
}

TEST_F(InitThreadTest, AlbumWithoutPhotosSendsNothing)
{
    Open({});
    auto thread = Start();
    ServeUntil([&] { return thread->Finished(); });
    EXPECT_TRUE(log.empty());
}

TEST_F(InitThreadTest, EntryWithoutDataArrivesEmptyNotAsThePreviousPhoto)
{
    Open({Colours[0], QColor(), Colours[2]});
    std::vector<bool> empty; // UI thread only
    auto thread = std::make_unique<TInitThread>(*browser, host,
                                                [&](int32_t, const TBitmap& bitmap) { empty.push_back(bitmap.Empty()); });
    ServeUntil([&] { return thread->Finished(); });
    EXPECT_EQ(empty, (std::vector<bool>{false, true, false}));
}

QUILLANE_VIEWER_TEST_MAIN
