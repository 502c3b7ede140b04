#include <QCloseEvent>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../album/AlbumTestUtil.h"
#include "AlbumFile.h"
#include "AlbumReader.h"
#include "ErrorCapture.h"
#include "Inbox.h"
#include "InitThread.h"
#include "Messages.h"
#include "QtBitmap.h"
#include "ShowRules.h"
#include "SlideShowThread.h"
#include "TestAlbum.h"
#include "TestLog.h"
#include "ViewerTestMain.h"
#include "uBrowser.h"
#include "uEffect.h"
#include "uMain.h"
#include "uPhotoIndex.h"
#include "uPlaySound.h"

namespace fs = std::filesystem;

namespace {

// Wide enough for the panel (482 x 57) to leave the middle of the photo free; low, so
// that drawing stays cheap under the sanitizers.
constexpr int ScreenWidth = 1000;
constexpr int ScreenHeight = 90;

class TLoggedBrowser : public TAlbumBrowser {
public:
    using TAlbumBrowser::TAlbumBrowser;
    ~TLoggedBrowser() override { Log("browser released"); }
};

std::vector<QColor> FirstColours(size_t n) { return {Colours.begin(), Colours.begin() + long(n)}; }

// Makes the album's header claim music of this many bytes (its header offset is in the
// file's last 8 bytes; the music size is 8 bytes into the header).
void ClaimMusicSize(const std::string& path, uint32_t size)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(-8, std::ios::end);
    uint8_t trailer[4];
    file.read(reinterpret_cast<char*>(trailer), 4);
    const uint32_t header = uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 |
                            uint32_t(trailer[3]) << 24;
    const uint8_t bytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    file.seekp(header + 8);
    file.write(reinterpret_cast<const char*>(bytes), 4);
}

// A file made by the music extraction: holiday.mid in a directory of its own in the
// temporary directory.
bool IsExtractedMusic(const std::string& path)
{
    const fs::path file(path);
    return file.filename() == "holiday.mid" && file.parent_path().parent_path() == QDir::tempPath().toStdString() &&
           file.parent_path().filename().string().starts_with("quillane-");
}

// Overwrites the start of a photo's data, so it no longer decodes.
void SpoilPhoto(const std::string& path, size_t index)
{
    uint32_t offset = 0;
    {
        const TAlbumFile file(path);
        offset = ReadAlbum(file).Photos.at(index).Offset;
    }
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.write("not a photo", 11);
}

// Runs the event loop until the window has closed.
void ProcessEventsUntilClosed(TfmMain& window)
{
    while (window.Browser())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TVirtualClock clock; // the slide show moves only when a test ticks it
    TClockScope clockScope{clock};
    TErrorCapture errors;
    std::string albumPath;
    std::unique_ptr<TfmMain> fm;
    std::function<void(const std::string&)> damage; // changes the album file before it is opened

    void SetUp() override
    {
        TestLog().clear();
        OnTestLog = nullptr;
        TPlaySound::InitialVolume = 10;
    }

    void TearDown() override
    {
        fm.reset();
        OnTestLog = nullptr;
        EXPECT_TRUE(errors.Errors().empty()) << errors.Errors().front();
    }

    static TTestAlbum Album(size_t photos, std::string music = "MThd music")
    {
        TTestAlbum album;
        album.Photos = FirstColours(photos);
        album.Effects = {7, 0, 12};
        album.Music = std::move(music);
        return album;
    }

    // `panelNow` false: the window makes its panel itself, after photo 0 is painted.
    void Create(const TTestAlbum& album, std::vector<std::string> arguments = {}, bool panelNow = true)
    {
        albumPath = WriteAlbum((dir.path() + "/holiday.bin").toStdString(), album);
        // The new window's browser may come at the address of one gone before: its
        // changes are not counted until CountChanges wraps them.
        countedBrowser = nullptr;
        if (damage)
            damage(albumPath);
        TViewerStart start;
        start.ExeFileName = albumPath;
        start.Arguments = std::move(arguments);
        start.ScreenGeometry = QRect(0, 0, ScreenWidth, ScreenHeight);
        start.ScreenPixels = QSize(ScreenWidth, ScreenHeight);
        start.MakeBrowser = [](const std::string& fileName, int32_t width, int32_t height) {
            return std::make_unique<TLoggedBrowser>(fileName, width, height);
        };
        fm = std::make_unique<TfmMain>(std::move(start));
        if (panelNow) {
            fm->CreatePanel();
            QuietPanel();
        }
    }

    // The window for a file as it is, with the real album browser.
    void CreateFrom(const std::string& path)
    {
        TViewerStart start;
        start.ExeFileName = path;
        start.ScreenGeometry = QRect(0, 0, ScreenWidth, ScreenHeight);
        start.ScreenPixels = QSize(ScreenWidth, ScreenHeight);
        fm = std::make_unique<TfmMain>(std::move(start));
    }

    // These tests look at the panel's state, not its pixels. Its pictures are large
    // enough for Qt to draw them on pool threads of its own, whose locks
    // ThreadSanitizer cannot see.
    void QuietPanel() { fm->Panel()->setUpdatesEnabled(false); }

    // Shows the window; the thumbnail thread starts after its first paint. The inbox is
    // not served meanwhile, so the thread's first send waits.
    void Show()
    {
        fm->show();
        while (!fm->ThumbnailThread())
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }

    // Shows the window and lets the thumbnail thread finish; the panel is shown.
    void Start(const TTestAlbum& album, std::vector<std::string> arguments = {})
    {
        Create(album, std::move(arguments));
        ASSERT_TRUE(fm->Opened());
        Show();
        ServeUntil([&] { return fm->ThumbnailThread()->Finished(); });
        fm->TimerShowPanelTimer();
    }

    TdlgPhotoIndex& Panel() { return *fm->Panel(); }
    TEffect& Effect() { return *fm->Effect(); }
    int Index() { return fm->Browser()->CurrentIndex(); }
    void Command(uint32_t code, intptr_t argument = 0) { fm->SendToMain(WM_VIEWERCOMMAND, code, argument); }

    // A key typed on its own: the event loop comes round after it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(fm->windowHandle(), key, modifiers);
    }

    // Keys delivered one after another as they come out of a queue, with no turn of the
    // event loop between them: they were typed while the window was busy.
    void KeysBackToBack(const std::vector<Qt::Key>& keys)
    {
        for (Qt::Key key : keys)
            QCoreApplication::postEvent(fm->windowHandle(), new QKeyEvent(QEvent::KeyPress, key, {}));
        QCoreApplication::sendPostedEvents(fm->windowHandle(), QEvent::KeyPress);
    }

    // Turns the event loop until no step is being drawn.
    void Settle()
    {
        do
            QCoreApplication::processEvents();
        while (fm && fm->DrawingSteps());
    }

    // Counts the changes of photo from now on (each one is drawn).
    const int& CountChanges()
    {
        changes = 0;
        if (countedBrowser != fm->Browser()) {
            countedBrowser = fm->Browser();
            countedBrowser->OnChange = [this, shown = countedBrowser->OnChange](TAlbumBrowser* sender) {
                ++changes;
                shown(sender);
            };
        }
        return changes;
    }
    int changes = 0;
    TAlbumBrowser* countedBrowser = nullptr;

    // A tick of the slide-show thread; a step it hands over is served here.
    void Tick()
    {
        clock.WaitForSleepers(1);
        const size_t n = clock.SleepCount();
        clock.Advance(SlideShowTickMs);
        ServeUntil([&] { return clock.SleepCount() > n; });
    }

    void FinishTransition()
    {
        if (Effect().Running())
            Effect().Finish();
    }
};

} // namespace

TEST_F(MainWindowTest, StartUpShowsPhotoZeroRunsTheSlideShowAndSetsUpMusic)
{
    Create(Album(3), {}, false);
    ASSERT_TRUE(fm->Opened());
    fm->show();
    // The panel, and the thumbnail thread whose first message sets up the music, wait
    // for photo 0 to be on the screen.
    EXPECT_EQ(fm->ThumbnailThread(), nullptr);
    EXPECT_EQ(fm->Panel(), nullptr);
    Show();
    // Made after the slide show started, the panel shows it running.
    ASSERT_NE(fm->Panel(), nullptr);
    QuietPanel();
    EXPECT_EQ(fm->geometry(), QRect(0, 0, ScreenWidth, ScreenHeight));
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[0]));
    EXPECT_TRUE(fm->SlideShowOn());
    EXPECT_TRUE(Panel().State().SlideShow);
    EXPECT_TRUE(fm->TimerShowPanel()->isActive());
    EXPECT_FALSE(Panel().isVisible());

    ServeUntil([&] { return fm->ThumbnailThread()->Finished(); });
    // The music went into a directory of this run's own, which is gone again once the
    // device had the file open: nothing is left behind whatever way the program ends.
    const std::string music = fm->Music()->FileName();
    EXPECT_TRUE(IsExtractedMusic(music)) << music;
    EXPECT_FALSE(fs::exists(fs::path(music).parent_path()));
    EXPECT_EQ(TestLog(), (std::vector<std::string>{"effect created", "music created " + music, "music play"}));
    EXPECT_TRUE(fm->MusicOn());
    EXPECT_FALSE(fm->MusicFromCommandLine());
    EXPECT_TRUE(Panel().State().Music);
    EXPECT_EQ(Panel().State().Volume, "10");
    EXPECT_EQ(Panel().State().Thumbnails, 3);

    fm->TimerShowPanelTimer();
    EXPECT_TRUE(fm->PanelShown());
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_TRUE(Panel().State().HideTimer);
    EXPECT_FALSE(fm->TimerShowPanel()->isActive());
    EXPECT_EQ(Index(), 0);
}

// The run has one sequence of draws: the album's photo and transition picks and the
// engine's frames all come from the browser's generator.
TEST_F(MainWindowTest, TheEngineDrawsFromTheAlbumsGenerator)
{
    Create(Album(3));
    ASSERT_TRUE(fm->Opened());
    EXPECT_EQ(Effect().Generator(), &fm->Browser()->Generator());
}

// Photos that move run the motion timer from the moment they are shown, drawing their
// plans from the run's generator; an album whose photos stand still never starts it and
// draws nothing more than before.
TEST_F(MainWindowTest, OnlyMovingPhotosRunTheMotion)
{
    struct Case {
        std::vector<TMotionKind> motions; // none: no show section
        bool movesAtStart, movesAfterNext;
        int draws; // from the generator for the two photos shown
    } cases[] = {
        {{}, false, false, 0},
        {{TMotionKind::None, TMotionKind::None, TMotionKind::None}, false, false, 0},
        {{TMotionKind::Auto, TMotionKind::None, TMotionKind::None}, true, false, 3},
        {{TMotionKind::None, TMotionKind::Auto, TMotionKind::None}, false, true, 3},
        {{TMotionKind::Auto, TMotionKind::Custom, TMotionKind::None}, true, true, 3},
    };
    for (const Case& c : cases) {
        TTestAlbum album = Album(3);
        if (!c.motions.empty()) {
            album.Show.emplace();
            album.Show->Photos.resize(3);
            for (size_t i = 0; i < 3; ++i) {
                album.Show->Photos[i].Motion.Kind = c.motions[i];
                album.Show->Photos[i].Motion.From = {0, 0, 16, 12};
                album.Show->Photos[i].Motion.To = {8, 6, 16, 12};
            }
        }
        Create(album);
        ASSERT_TRUE(fm->Opened());
        // Seeded by hand: the draws of photo 0's plan, photo 1's transition pick and
        // photo 1's plan are counted against a generator that draws only the pick.
        fm->Browser()->Generator().SetSeed(99);
        Show();
        EXPECT_EQ(fm->MotionTimer()->isActive(), c.movesAtStart) << int(c.motions.size());
        Command(cmdNext);
        FinishTransition();
        EXPECT_EQ(fm->MotionTimer()->isActive(), c.movesAtStart || c.movesAfterNext) << int(c.motions.size());
        TRandom expected(99);
        for (int i = 0; i < c.draws; ++i)
            expected.Next(1);
        // Forward order draws nothing for the photos, the effect order nothing for the pick.
        EXPECT_EQ(fm->Browser()->Generator().Seed(), expected.Seed()) << int(c.motions.size());
        fm.reset();
    }
}

TEST_F(MainWindowTest, WithoutAnAlbumNothingIsMade)
{
    const std::string path = (dir.path() + "/plain.bin").toStdString();
    std::ofstream(path) << "a program without an album behind it";
    CreateFrom(path);
    EXPECT_FALSE(fm->Opened());
    EXPECT_FALSE(fm->isVisible());
}

// A player followed by an album cut short, as an interrupted download leaves it: the
// error box says the file is incomplete, naming it, as for other albums that cannot be
// read, and nothing else is made.
TEST_F(MainWindowTest, ACutShortAlbumSaysSoInTheErrorBox)
{
    TAlbumParts parts;
    parts.Program = ElfProgram(2000);
    parts.Photos = {SolidJpeg(0xFFFF0000), SolidJpeg(0xFF00FF00)};
    const std::vector<uint8_t> album = BuildAlbum(parts);
    const std::string path = (dir.path() + "/holiday").toStdString();
    WriteBytes(path, std::vector<uint8_t>(album.begin(), album.begin() + 2100));
    CreateFrom(path);
    EXPECT_FALSE(fm->Opened());
    EXPECT_FALSE(fm->isVisible());
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_NE(errors.Errors()[0].find(path + " is incomplete or damaged"), std::string::npos) << errors.Errors()[0];
    errors.Clear();
}

// Without music the panel's music controls go, yet F3 and the keypad keys still reach
// the player; without photos there is no music set-up at all, and the music commands
// do nothing.
TEST_F(MainWindowTest, AlbumWithoutMusicOrPhotos)
{
    Start(Album(2, /*music=*/""));
    EXPECT_EQ(TestLog(), (std::vector<std::string>{"effect created", "music created ", }));
    EXPECT_FALSE(Panel().State().MusicControls);
    EXPECT_FALSE(fm->MusicOn());
    Key(Qt::Key_F3);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(TestLog().back(), "music volume 11");
    EXPECT_EQ(TestLog()[TestLog().size() - 2], "music play");
    fm.reset();

    TestLog().clear();
    Start(Album(0));
    EXPECT_EQ(fm->Music(), nullptr);
    Command(cmdMusic, 1);
    Command(cmdVolume, 1);
    EXPECT_FALSE(fm->MusicOn());
    EXPECT_EQ(TestLog(), std::vector<std::string>{"effect created"});
}

// The viewer commands from a state in the middle of a running slide show.
TEST_F(MainWindowTest, CommandTable)
{
    Start(Album(3));
    struct TCase {
        uint32_t code;
        intptr_t argument;
        int index;
        bool slideShow;
    };
    const TCase cases[] = {
        {cmdFirst, 0, 0, false},
        {cmdPrevious, 0, 0, false},
        {cmdNext, 0, 2, false},
        {cmdLast, 0, 2, false},
        {cmdSlideShow, 0, 1, false},
        {cmdSlideShow, 256, 1, false}, // only the low byte counts
        {cmdSlideShow, 1, 1, true},
        {cmdSlideShow, 0x301, 1, true},
        {0, 1, 1, true}, // no such command
        {9, 1, 1, true},
        {WM_VIEWERCOMMAND, 1, 1, true},
    };
    for (const TCase& c : cases) {
        fm->WMGoToPhoto(1);
        Command(cmdSlideShow, 1);
        FinishTransition();
        const bool musicOn = fm->MusicOn();
        const int height = Panel().height();
        Command(c.code, c.argument);
        FinishTransition();
        EXPECT_EQ(Index(), c.index) << "command " << c.code << " " << c.argument;
        EXPECT_EQ(fm->SlideShowOn(), c.slideShow) << "command " << c.code << " " << c.argument;
        EXPECT_EQ(Panel().State().SlideShow, c.slideShow) << "command " << c.code;
        EXPECT_EQ(fm->MusicOn(), musicOn);
        EXPECT_EQ(Panel().height(), height);
        EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[size_t(c.index)])) << "command " << c.code;
    }
}

TEST_F(MainWindowTest, MusicAndVolumeCommands)
{
    Start(Album(2));
    struct TCase {
        uint32_t code;
        intptr_t argument;
        bool musicOn;
        int volume;
    };
    TPlaySound& music = *fm->Music();
    music.SetVolume(14);
    const TCase cases[] = {
        {cmdMusic, 0, false, 14},   {cmdMusic, 1, true, 14},    {cmdMusic, 256, false, 14},
        {cmdMusic, 0x1FF, true, 14}, {cmdVolume, 1, true, 15},  {cmdVolume, 1, true, 15}, // stays at 15
        {cmdVolume, 0x100, true, 14}, {cmdVolume, 0, true, 13},
    };
    for (const TCase& c : cases) {
        Command(c.code, c.argument);
        EXPECT_EQ(fm->MusicOn(), c.musicOn) << c.code << " " << c.argument;
        EXPECT_EQ(music.Playing(), c.musicOn) << c.code << " " << c.argument;
        EXPECT_EQ(Panel().State().Music, c.musicOn);
        EXPECT_EQ(music.Volume(), c.volume) << c.code << " " << c.argument;
        if (c.code == cmdVolume) {
            EXPECT_EQ(Panel().State().Volume, QString::number(c.volume));
        }
    }
    // Down at 0 stays at 0, and the label is still written.
    music.SetVolume(0);
    Panel().ShowVolume(7);
    Command(cmdVolume, 0);
    EXPECT_EQ(music.Volume(), 0);
    EXPECT_EQ(Panel().State().Volume, "0");
}

// Real key presses, as the window system delivers them; some while a widget of the
// panel has the focus, which ignores them and lets them travel on to its parents.
TEST_F(MainWindowTest, KeyTable)
{
    Start(Album(3));
    Command(cmdSlideShow, 0);
    struct TCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool panelFocused;
        int index;
        bool slideShow;
        bool musicOn;
        int volume;
        bool panelShown;
        bool photoIndexChecked;
        int panelHeight;
    };
    const TCase cases[] = {
        {Qt::Key_PageDown, {}, false, 1, false, true, 10, true, false, 57},
        {Qt::Key_PageDown, {}, true, 2, false, true, 10, true, false, 57},
        {Qt::Key_PageUp, {}, true, 1, false, true, 10, true, false, 57},
        {Qt::Key_End, {}, false, 2, false, true, 10, true, false, 57},
        {Qt::Key_Home, {}, true, 0, false, true, 10, true, false, 57},
        {Qt::Key_F2, {}, true, 0, true, true, 10, true, false, 57},  // the inverse of the flag
        {Qt::Key_F2, {}, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_F3, {}, true, 0, false, false, 10, true, false, 57},
        {Qt::Key_F3, {}, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_Plus, Qt::KeypadModifier, true, 0, false, true, 11, true, false, 57},
        {Qt::Key_Minus, Qt::KeypadModifier, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_Plus, {}, false, 0, false, true, 10, true, false, 57}, // main keyboard: nothing
        {Qt::Key_F5, {}, true, 0, false, true, 10, true, true, 287},
        {Qt::Key_F5, {}, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_F4, {}, true, 0, false, true, 10, false, false, 57},
        {Qt::Key_F4, {}, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_F1, {}, false, 0, false, true, 10, true, false, 57},
        // The desktop's shortcuts are left to it.
        {Qt::Key_PageDown, Qt::AltModifier, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_F4, Qt::AltModifier, false, 0, false, true, 10, true, false, 57},
        {Qt::Key_F2, Qt::ControlModifier, false, 0, false, true, 10, true, false, 57},
    };
    // The thumbnail list, as the panel's widget that takes keys of its own.
    auto* thumbnails = Panel().findChild<TThumbList*>();
    ASSERT_NE(thumbnails, nullptr);
    thumbnails->setFocusPolicy(Qt::StrongFocus);
    fm->setFocusPolicy(Qt::StrongFocus);
    for (const TCase& c : cases) {
        QWidget* focus = c.panelFocused ? static_cast<QWidget*>(thumbnails) : fm.get();
        focus->setFocus();
        Key(c.key, c.modifiers);
        FinishTransition();
        const std::string name = QTest::toString(c.key) + std::string(c.panelFocused ? " on the panel" : "");
        EXPECT_EQ(Index(), c.index) << name;
        EXPECT_EQ(fm->SlideShowOn(), c.slideShow) << name;
        EXPECT_EQ(fm->MusicOn(), c.musicOn) << name;
        EXPECT_EQ(fm->Music()->Volume(), c.volume) << name;
        EXPECT_EQ(fm->PanelShown(), c.panelShown) << name;
        EXPECT_EQ(Panel().isVisible(), c.panelShown) << name;
        EXPECT_EQ(Panel().State().HideTimer, c.panelShown) << name;
        EXPECT_EQ(Panel().State().ThumbView, c.photoIndexChecked) << name;
        EXPECT_EQ(Panel().height(), c.panelHeight) << name;
    }
}

// Esc during a transition stops it first, then the window closes and shuts down.
TEST_F(MainWindowTest, EscapeStopsARunningTransitionThenCloses)
{
    Start(Album(3));
    Key(Qt::Key_PageDown); // animated: the slide show was on
    ASSERT_TRUE(Effect().Running());
    TestLog().clear();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(fm->isVisible());
    ASSERT_GE(TestLog().size(), 2u);
    EXPECT_EQ(TestLog()[0], "effect stop");
    EXPECT_EQ(TestLog()[1], "effect released");
    EXPECT_EQ(fm->Browser(), nullptr);
    // Whatever still arrives after shut-down does nothing.
    Command(cmdNext);
    Key(Qt::Key_F2);
    fm->FormPaint();
}

// Page keys queued behind a draw (no turn of the event loop between them) do not each
// draw their photo: the first key is drawn at once, the rest lead where they would one
// by one and only where they end is drawn. F2 among them keeps its place in the order.
TEST_F(MainWindowTest, PageKeysQueuedBehindADrawCollapseToTheLastOne)
{
    using enum Qt::Key;
    std::vector<Qt::Key> byTurns;
    for (int i = 0; i < 100; ++i)
        byTurns.insert(byTurns.end(), {Key_PageDown, Key_PageUp});
    struct TCase {
        const char* name;
        std::vector<Qt::Key> keys;
        int index;
        bool slideShow;
        int drawn;
    };
    const TCase cases[] = {
        {"seven PageDown in five photos", std::vector<Qt::Key>(7, Key_PageDown), 4, false, 2},
        {"End, two PageUp", {Key_End, Key_PageUp, Key_PageUp}, 2, false, 2},
        {"three PageDown, Home, two PageDown",
         {Key_PageDown, Key_PageDown, Key_PageDown, Key_Home, Key_PageDown, Key_PageDown}, 2, false, 2},
        {"200 PageDown and PageUp by turns", byTurns, 0, false, 2},
        {"PageDown, PageUp: back where the run began", {Key_PageDown, Key_PageUp, Key_PageDown}, 1, false, 1},
        {"PageUp on the cover", {Key_PageUp, Key_PageUp, Key_Home}, 0, false, 0},
        {"F2 after the steps", {Key_PageDown, Key_PageDown, Key_F2}, 2, true, 2},
        {"F2 between the steps", {Key_PageDown, Key_PageDown, Key_F2, Key_PageDown}, 3, false, 2},
        {"F2 twice after the steps", {Key_PageDown, Key_PageDown, Key_F2, Key_F2}, 2, false, 2},
    };
    Start(Album(5));
    for (const TCase& c : cases) {
        fm->WMGoToPhoto(0);
        Command(cmdSlideShow, 0);
        Settle();
        const int& drawn = CountChanges();
        KeysBackToBack(c.keys);
        Settle();
        FinishTransition();
        EXPECT_EQ(Index(), c.index) << c.name;
        EXPECT_EQ(fm->SlideShowOn(), c.slideShow) << c.name;
        EXPECT_EQ(Panel().State().SlideShow, c.slideShow) << c.name;
        EXPECT_EQ(Panel().State().SelectedPhoto, c.index) << c.name;
        EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[size_t(c.index)])) << c.name;
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

// A move from elsewhere (a thumbnail, a panel button) that comes among queued page keys
// comes after those before it and before those after it.
TEST_F(MainWindowTest, AMoveAmongQueuedPageKeysKeepsItsPlace)
{
    Start(Album(5));
    Command(cmdSlideShow, 0);
    KeysBackToBack({Qt::Key_PageDown, Qt::Key_PageDown});
    fm->SendToMain(WM_GOTOPHOTO, 4, 0);
    EXPECT_EQ(Index(), 4);
    KeysBackToBack({Qt::Key_PageUp});
    Command(cmdPrevious);
    EXPECT_EQ(Index(), 2);
    KeysBackToBack({Qt::Key_PageUp, Qt::Key_PageUp});
    Settle();
    EXPECT_EQ(Index(), 0);
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[0]));
}

// Esc, or the window system closing the window, behind 2,000 queued page keys: the
// program ends without drawing any of them but the first, which was drawn at once.
TEST_F(MainWindowTest, EscapeOrCloseBehindABurstOfKeysEndsAtOnce)
{
    for (const bool byEscape : {true, false}) {
        Start(Album(5));
        Command(cmdSlideShow, 0);
        Settle();
        const int& drawn = CountChanges();
        QWindow* window = fm->windowHandle();
        for (int i = 0; i < 2000; ++i)
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, i % 2 ? Qt::Key_PageUp : Qt::Key_PageDown, {}));
        if (byEscape)
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        else
            QCoreApplication::postEvent(window, new QCloseEvent);
        ProcessEventsUntilClosed(*fm);
        EXPECT_EQ(drawn, 1) << (byEscape ? "Esc" : "closed");
        EXPECT_FALSE(fm->isVisible());
        fm.reset();
    }
}

TEST_F(MainWindowTest, PageButtonsFollowThePhoto)
{
    struct TCase {
        size_t photos;
        int goTo;
        bool firstAndPrevious;
        bool nextAndLast;
    };
    const TCase cases[] = {{3, 0, false, true}, {3, 1, true, true}, {3, 2, true, false}, {1, 0, false, false}};
    for (const TCase& c : cases) {
        Start(Album(c.photos));
        fm->WMGoToPhoto(uintptr_t(c.goTo));
        const TPanelState panel = Panel().State();
        EXPECT_EQ(panel.First, c.firstAndPrevious) << c.photos << " " << c.goTo;
        EXPECT_EQ(panel.Previous, c.firstAndPrevious) << c.photos << " " << c.goTo;
        EXPECT_EQ(panel.Next, c.nextAndLast) << c.photos << " " << c.goTo;
        EXPECT_EQ(panel.Last, c.nextAndLast) << c.photos << " " << c.goTo;
        EXPECT_EQ(panel.SelectedPhoto, c.goTo);
        fm.reset();
    }
}

// While the slide show runs a change of photo goes to the engine with the next
// transition of the album's list (7, 0, 12); id 0, or the slide show off, paints at
// once. A step by hand is still animated, then the slide show is off.
TEST_F(MainWindowTest, ChangesGoToTheEngineOnlyDuringTheSlideShow)
{
    Start(Album(4));
    TestLog().clear();
    Command(cmdNext); // by hand, slide show on: animated with the first id
    EXPECT_EQ(TestLog(), (std::vector<std::string>{"effect picture", "effect start 7"}));
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[0])); // not painted directly
    ASSERT_NE(Effect().Picture(), nullptr);
    EXPECT_TRUE(ShowsColour(*Effect().Picture(), Colours[1]));
    EXPECT_FALSE(fm->SlideShowOn());
    EXPECT_FALSE(Panel().State().SlideShow);
    Effect().Finish();
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[1]));

    TestLog().clear();
    Command(cmdNext); // slide show off: painted at once, the engine untouched
    EXPECT_TRUE(TestLog().empty());
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[2]));

    Command(cmdSlideShow, 1);
    Command(cmdPrevious); // the next id is 0: painted at once
    EXPECT_EQ(Effect().EffectType, 0);
    EXPECT_TRUE(TestLog().empty());
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[1]));
}

// The slide show, ticked by hand: each step is animated, the main window's selection
// of the new thumbnail never comes back as WM_GOTOPHOTO (which would stop the slide
// show), and the count holds while the transition runs.
TEST_F(MainWindowTest, SlideShowStepsThroughTheAlbum)
{
    TTestAlbum album = Album(3);
    album.Interval = 300;
    album.Effects = {5};
    Start(album);
    for (int step = 1; step <= 4; ++step) {
        for (int i = 0; i < 3; ++i)
            Tick();
        EXPECT_EQ(Index(), step % 3) << step;
        EXPECT_TRUE(fm->SlideShowOn()) << step;
        EXPECT_EQ(Panel().State().SelectedPhoto, step % 3);
        ASSERT_TRUE(Effect().Running()) << step;
        for (int i = 0; i < 5; ++i)
            Tick(); // a long transition: the count holds
        EXPECT_EQ(Index(), step % 3) << step;
        FinishTransition();
        EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[size_t(step % 3)])) << step;
    }
}

// F2 off and on again starts a new count at the full interval.
TEST_F(MainWindowTest, SlideShowOffAndOnStartsAFullCount)
{
    TTestAlbum album = Album(3);
    album.Interval = 1000;
    Start(album);
    for (int i = 0; i < 8; ++i)
        Tick();
    Key(Qt::Key_F2);
    Key(Qt::Key_F2);
    ASSERT_TRUE(fm->SlideShowOn());
    for (int i = 0; i < 9; ++i)
        Tick();
    EXPECT_EQ(Index(), 0);
    Tick();
    EXPECT_EQ(Index(), 1);
}

// Switching the slide show off while its thread waits with a step handed over: no
// deadlock, and the step is dropped, since the user has just moved by hand.
TEST_F(MainWindowTest, SlideShowOffWhileAStepIsHandedOver)
{
    TTestAlbum album = Album(3);
    album.Interval = 100;
    Start(album);
    clock.WaitForSleepers(1);
    clock.Advance(SlideShowTickMs);
    WaitForPendingCalls(1); // the step waits in the inbox
    Key(Qt::Key_End);
    EXPECT_FALSE(fm->SlideShowOn());
    EXPECT_EQ(fm->SlideShowThread(), nullptr);
    FinishTransition();
    EXPECT_EQ(Index(), 2);
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[2]));
}

// Shut-down while the thumbnail thread waits inside its music set-up: a wait serves it,
// and everything is released in its order; the extracted music goes.
TEST_F(MainWindowTest, ShutDownWhileTheThumbnailThreadIsInsideASend)
{
    Create(Album(3));
    std::string music;
    std::vector<std::string> states;
    OnTestLog = [&](const std::string& entry) {
        if (entry.starts_with("music created "))
            music = entry.substr(14);
        if (entry == "effect released")
            states.push_back(std::string("slide show ") + (fm->SlideShowThread() ? "alive" : "gone"));
        if (entry == "browser released")
            states.push_back(std::string("thumbnails ") + (fm->ThumbnailThread() ? "alive" : "gone"));
        if (entry == "music released")
            states.push_back(std::string("music file ") + (fs::exists(music) ? "kept" : "deleted"));
    };
    Show();
    WaitForPendingCalls(1); // WM_SETUPMUSIC, not served yet
    TestLog().clear();
    fm->close();
    // The music set-up is served by the first wait, for the slide-show thread.
    EXPECT_EQ(TestLog(), (std::vector<std::string>{"music created " + music, "music play", "effect released",
                                                   "browser released", "music stop", "music released"}));
    EXPECT_TRUE(IsExtractedMusic(music)) << music;
    EXPECT_EQ(states, (std::vector<std::string>{"slide show gone", "thumbnails gone", "music file deleted"}));
    EXPECT_EQ(fm->Music(), nullptr);
}

// A music file named on the command line (all arguments joined by single blanks) is
// played instead of the album's and never deleted; nothing is extracted.
TEST_F(MainWindowTest, CommandLineMusicIsNeverDeleted)
{
    const std::string song = (dir.path() + "/my song.wav").toStdString();
    std::ofstream(song) << "RIFF";
    Start(Album(2), {(dir.path() + "/my").toStdString(), "song.wav"});
    EXPECT_TRUE(fm->MusicFromCommandLine());
    EXPECT_EQ(fm->Music()->FileName(), song);
    EXPECT_TRUE(fm->MusicOn());
    fm->close();
    EXPECT_TRUE(fs::exists(song));
    for (const auto& entry : fs::directory_iterator(QDir::tempPath().toStdString()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("quillane-")) << entry.path();
}

// A click on the photo and the hide timer toggle the panel; mouse movement anywhere
// restarts the hide timer while the panel shows.
TEST_F(MainWindowTest, PanelShowsAndHides)
{
    Start(Album(2));
    ASSERT_TRUE(fm->PanelShown());
    QTest::mouseClick(fm.get(), Qt::LeftButton, {}, QPoint(ScreenWidth - 2, ScreenHeight - 2));
    EXPECT_FALSE(fm->PanelShown());
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_FALSE(Panel().State().HideTimer);
    fm->MainFormClick(); // what the panel's hide timer does
    EXPECT_TRUE(fm->PanelShown());
    EXPECT_TRUE(Panel().State().HideTimer);

    QTimer& hideTimer = Panel().HideTimerForTest();
    hideTimer.setTimerType(Qt::PreciseTimer);
    hideTimer.setInterval(100000);
    hideTimer.start();
    QTest::qWait(20); // some of the hide time passes
    const int before = hideTimer.remainingTime();
    QTest::mouseMove(fm->windowHandle(), QPoint(10, 10));
    EXPECT_GT(hideTimer.remainingTime(), before);
}

// A system repaint draws the current photo afresh; presenting the canvas does not. The
// canvas differs from the current photo only while a transition is under way (or was
// stopped part-way); once a photo is painted whole the canvas keeps it, the browser lets
// its own frame go, and a repaint leaves the canvas as it is.
TEST_F(MainWindowTest, ExposeRepaintsThePhotoPresentingDoesNot)
{
    TTestAlbum album = Album(2);
    album.Effects = {7};
    Start(album);
    Command(cmdNext); // a transition to photo 1, held by the stand-in engine
    ASSERT_TRUE(Effect().Running());
    {
        TCanvasLock lock(fm->Canvas());
        std::fill(fm->Canvas().Image().Pixels.begin(), fm->Canvas().Image().Pixels.end(), 0xFF808080u);
    }
    fm->Canvas().Changed();
    QImage shown = fm->grab().toImage();
    EXPECT_EQ(shown.pixel(ScreenWidth / 2, ScreenHeight / 2), 0xFF808080u);
    EXPECT_FALSE(CanvasShows(fm->Canvas(), Colours[1]));

    QExposeEvent expose{QRegion(0, 0, ScreenWidth, ScreenHeight)};
    QCoreApplication::sendEvent(fm->windowHandle(), &expose);
    shown = fm->grab().toImage(); // the paint that follows
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[1]));
    EXPECT_TRUE(ShowsColour(FromQImage(shown), Colours[1]));
    FinishTransition();

    Command(cmdPrevious); // the slide show went off with the step: painted at once
    EXPECT_TRUE(fm->Browser()->ScreenBitmap().Empty());
    QCoreApplication::sendEvent(fm->windowHandle(), &expose);
    shown = fm->grab().toImage();
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[0]));
    EXPECT_TRUE(ShowsColour(FromQImage(shown), Colours[0]));
}

// The music set-up fails inside the thumbnail thread's call, and the end of the session
// (SIGTERM closes the window) comes while the error box is open inside that call: the
// box goes, the call returns, then the window shuts down; it never waits for the
// thread below the call that thread is waiting on.
TEST_F(MainWindowTest, CloseAskedWhileAnErrorBoxHoldsAWorkersCall)
{
    damage = [](const std::string& path) { ClaimMusicSize(path, 0xFFFFFFF0u); };
    Create(Album(3));
    int closesAsked = 0;
    errors.OnError = [&](const std::string&) {
        ++closesAsked;
        fm->close();
        EXPECT_NE(fm->Browser(), nullptr); // nothing is shut down inside the call
    };
    Show();
    ProcessEventsUntilClosed(*fm);
    EXPECT_EQ(closesAsked, 1);
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_NE(errors.Errors()[0].find("music"), std::string::npos) << errors.Errors()[0];
    EXPECT_EQ(fm->ThumbnailThread(), nullptr);
    EXPECT_FALSE(fm->isVisible());
    errors.Clear();
}

// Music that cannot be extracted (the temporary directory not writable): the error box
// says so and the album shows as one without music, not with a music button that is
// on and does nothing.
TEST_F(MainWindowTest, MusicThatCannotBeSetUpShowsAsNoMusic)
{
    // A file where the directory should be: nothing can be made in it, even by root.
    const QString notADirectory = dir.path() + "/not a directory";
    std::ofstream(notADirectory.toStdString()) << "x";
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", notADirectory.toLocal8Bit());
    Start(Album(2));
    qputenv("TMPDIR", oldTemp);
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_NE(errors.Errors()[0].find("music"), std::string::npos) << errors.Errors()[0];
    errors.Clear();
    EXPECT_EQ(fm->Music(), nullptr);
    EXPECT_FALSE(fm->MusicOn());
    EXPECT_FALSE(Panel().State().Music);
    EXPECT_FALSE(Panel().State().MusicControls);
}

// A change of photo while a transition still runs ends that transition first: the
// screen ends on the current photo, not on the picture of the older transition.
TEST_F(MainWindowTest, AStepDuringATransitionEndsOnTheCurrentPhoto)
{
    TTestAlbum album = Album(3);
    album.Effects = {7};
    Start(album);
    Command(cmdNext); // animated (the slide show was on), which turns the slide show off
    ASSERT_TRUE(Effect().Running());
    Command(cmdNext); // painted at once
    FinishTransition();
    EXPECT_EQ(Index(), 2);
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[2]));

    // The same with the slide show on: the new transition, not the old one, ends it.
    Command(cmdFirst);
    Command(cmdSlideShow, 1);
    Command(cmdNext);
    ASSERT_TRUE(Effect().Running());
    Command(cmdSlideShow, 1);
    Command(cmdNext);
    FinishTransition();
    EXPECT_EQ(Index(), 2);
    EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[2]));
}

// A photo that does not decode: the move fails as a whole (the album stays on the photo
// shown, with its buttons and selection), the error names the page, and the slide show
// ends, whether the move was by hand or the slide show's own.
TEST_F(MainWindowTest, APhotoThatDoesNotDecodeLeavesTheAlbumWhereItWas)
{
    damage = [](const std::string& path) { SpoilPhoto(path, 2); };
    TTestAlbum album = Album(3);
    album.Interval = 100; // a step at every tick
    album.Effects = {0};
    Start(album);
    Command(cmdNext);
    Command(cmdSlideShow, 1);
    Command(cmdNext);
    const auto expectOnPhoto1 = [&](const char* how) {
        EXPECT_EQ(Index(), 1) << how;
        EXPECT_TRUE(CanvasShows(fm->Canvas(), Colours[1])) << how;
        EXPECT_EQ(Panel().State().SelectedPhoto, 1) << how;
        EXPECT_TRUE(Panel().State().Next) << how;
        EXPECT_FALSE(fm->SlideShowOn()) << how;
        EXPECT_FALSE(Panel().State().SlideShow) << how;
        ASSERT_EQ(errors.Errors().size(), 1u) << how;
        EXPECT_NE(errors.Errors()[0].find("Page 2"), std::string::npos) << errors.Errors()[0];
        errors.Clear();
    };
    expectOnPhoto1("by hand");

    Command(cmdSlideShow, 1);
    clock.WaitForSleepers(1);
    clock.Advance(SlideShowTickMs);
    ServeUntil([&] { return fm->SlideShowThread()->Finished(); }); // the failed step ends it
    while (fm->SlideShowThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    expectOnPhoto1("by the slide show");
}

// While an error box is open its keys are its own: PageDown does not turn the page and
// Esc closes the box, not the player.
TEST_F(MainWindowTest, KeysWhileAnErrorBoxIsOpenBelongToTheBox)
{
    Start(Album(3));
    Command(cmdSlideShow, 0);
    QMessageBox box(QMessageBox::Critical, "Quillane", "Page 2 cannot be shown", QMessageBox::Ok, fm.get());
    box.open();
    ASSERT_NE(box.windowHandle(), nullptr);
    QTest::keyClick(box.windowHandle(), Qt::Key_PageDown);
    QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(Index(), 0);
    EXPECT_FALSE(box.isVisible());
    EXPECT_NE(fm->Browser(), nullptr);
    EXPECT_TRUE(fm->isVisible());
}

// A double-click on the photo is one click: the panel goes, and stays gone.
TEST_F(MainWindowTest, ADoubleClickOnThePhotoIsOneClick)
{
    Start(Album(2));
    ASSERT_TRUE(fm->PanelShown());
    // What the window system delivers: press, release, press, double-click, release.
    const QPoint at(ScreenWidth - 2, ScreenHeight - 2);
    const auto doubleClick = [&] {
        QTest::mousePress(fm.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(fm.get(), Qt::LeftButton, {}, at);
        QTest::mousePress(fm.get(), Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), QPointF(fm->mapToGlobal(at)), Qt::LeftButton,
                           Qt::LeftButton, {});
        QCoreApplication::sendEvent(fm.get(), &second);
        QTest::mouseRelease(fm.get(), Qt::LeftButton, {}, at);
    };
    doubleClick();
    EXPECT_FALSE(fm->PanelShown());
    doubleClick();
    EXPECT_TRUE(fm->PanelShown());
}

QUILLANE_VIEWER_TEST_MAIN
