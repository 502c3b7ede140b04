#include <QFontInfo>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Messages.h"
#include "PanelTestSupport.h"
#include "TitleStrip.h"
#include "uPhotoIndex.h"

namespace {

struct TSent {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const TSent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TSent& s)
{
    return os << "(" << s.message << ", " << s.wParam << ", " << s.lParam << ")";
}

// The main window as the panel sees it. Like the real one, cmdThumbView expands or
// collapses the panel and runs the snapping rule on the expanded panel.
class TFakeMain : public TPanelHost {
public:
    void SendToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        Sent.push_back({message, wParam, lParam});
        if (message == WM_VIEWERCOMMAND && wParam == cmdThumbView && Panel)
            Panel->FitThumbView();
    }
    void MainFormClick() override { ++Clicks; }
    void CloseAlbum() override { ++Closes; }
    std::string AlbumTitle() const override { return Title; }
    std::string AlbumDescription() const override { return Description; }

    std::vector<TSent> Sent;
    int Clicks = 0;
    int Closes = 0;
    std::string Title = "Summer <b>2026</b>";
    std::string Description = "Brittany";
    TdlgPhotoIndex* Panel = nullptr;
};

class PhotoIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<QWidget>();
        screen->resize(1024, 768);
        screen->setBackgroundRole(QPalette::Button); // as the main window has it
        panel = new TdlgPhotoIndex(host, screen.get());
        host.Panel = panel;
        screen->show();
    }
    void ShowExpanded()
    {
        panel->show();
        panel->ToggleThumbView();
        panel->FitThumbView();
    }
    // The panel's controls as the user finds them: a button by its hint, a label by a
    // point of its text (the panel shown), the background and the grid as the one of
    // their kind.
    TASButton* Button(const char* hint) const
    {
        for (TASButton* button : panel->findChildren<TASButton*>())
            if (button->toolTip() == QString::fromUtf8(hint))
                return button;
        ADD_FAILURE() << "no button " << hint;
        return nullptr;
    }
    QLabel* LabelAt(QPoint at) const
    {
        auto* label = qobject_cast<QLabel*>(panel->childAt(at));
        EXPECT_NE(label, nullptr) << "no label at " << at.x() << ", " << at.y();
        return label;
    }
    TPictureBox* Background() const { return panel->findChild<TPictureBox*>(); }
    TThumbList* Thumbnails() const { return panel->findChild<TThumbList*>(); }
    void Click(QWidget* w, QPoint at = QPoint(3, 3))
    {
        Enter(w, at);
        Press(w, at);
        Release(w, at);
    }
    void AddThumbnails(int count)
    {
        const TBitmap photo = SolidBitmap(160, 120, 0x336699);
        for (int i = panel->State().Thumbnails; count > 0; --count, ++i)
            panel->WMThumbnailReady(i, photo);
        QCoreApplication::processEvents(); // scroll bars follow the range a moment later
    }
    void Wheel(QWidget* target, QPoint at, int delta)
    {
        QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system: only such wheel events travel on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);
    }

    TFakeMain host;
    std::unique_ptr<QWidget> screen;
    TdlgPhotoIndex* panel = nullptr;
};

// The buttons' hints, by which the tests find them.
constexpr const char* SlideShowHint = "Play/Stop Slide Show (F2)";
constexpr const char* FirstHint = "First Page (Home)";
constexpr const char* PreviousHint = "Previous Page (PageUp)";
constexpr const char* NextHint = "Next Page (PageDown)";
constexpr const char* LastHint = "Last Page (End)";
constexpr const char* SoundHint = "Play/Stop Music (F3)";
constexpr const char* CloseHint = "Close Album (Esc)";
constexpr const char* VolumeUpHint = "Volume Up (+)";
constexpr const char* VolumeDownHint = "Volume Down (-)";
constexpr const char* ThumbViewHint = "Show/Hide Thumb view (F5)";

// Points inside the labels' texts: the volume number, the title, the description.
constexpr QPoint VolumeAt(53, 18);
constexpr QPoint TitleAt(52, 40);
constexpr QPoint DescriptionAt(420, 46);

TEST_F(PhotoIndexTest, CreatedHiddenCollapsedAtTheCornerWithSnappingOn)
{
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 482, 57));
    EXPECT_TRUE(panel->Magnetic());
    EXPECT_EQ(panel->MagneticPower(), 20);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Album Index"));
    EXPECT_EQ(Thumbnails()->geometry(), QRect(16, 57, 450, 215));
    EXPECT_EQ(panel->HideTimerForTest().interval(), 5000);
    const TPanelState state = panel->State();
    EXPECT_FALSE(state.HideTimer);
    EXPECT_TRUE(state.Music);
    EXPECT_FALSE(state.SlideShow);
    EXPECT_FALSE(state.ThumbView);
    EXPECT_TRUE(state.MusicControls);
    EXPECT_EQ(state.Volume, QStringLiteral("10"));
    EXPECT_EQ(state.SelectedPhoto, -1);

    // The hide timer hands over to the main window's click handler.
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel->HideTimerForTest(), "timeout", Qt::DirectConnection));
    EXPECT_EQ(host.Clicks, 1);
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, EveryButtonHasItsPicturesAtItsSize)
{
    struct Case {
        const char* hint;
        QRect geometry;
        std::vector<TASButtonPicture> pictures;
        QSize pictureSize;
    };
    const std::vector<TASButtonPicture> six{bmpNormal, bmpActive, bmpDown, bmpNormalChecked, bmpActiveChecked,
                                            bmpDownChecked};
    const std::vector<TASButtonPicture> page{bmpNormal, bmpDisable, bmpActive, bmpDown};
    const Case cases[] = {
        {SlideShowHint, {432, 0, 50, 50}, six, {50, 50}},
        {FirstHint, {127, 3, 39, 24}, page, {39, 24}},
        {PreviousHint, {173, 3, 38, 24}, page, {38, 24}},
        {NextHint, {219, 3, 37, 24}, page, {37, 24}},
        {LastHint, {261, 3, 38, 24}, page, {38, 24}},
        {SoundHint, {3, 3, 30, 24}, {bmpNormal, bmpActive, bmpNormalChecked, bmpActiveChecked}, {30, 24}},
        {CloseHint, {355, 4, 37, 15}, {bmpNormal, bmpActive}, {37, 15}},
        {VolumeUpHint, {35, 3, 10, 12}, {bmpNormal, bmpActive}, {10, 12}},
        {VolumeDownHint, {34, 15, 13, 13}, {bmpNormal, bmpActive}, {10, 10}},
        {ThumbViewHint, {18, 32, 24, 24}, six, {24, 24}},
    };
    ASSERT_EQ(panel->findChildren<TASButton*>().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        const TASButton* button = Button(c.hint);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), c.geometry);
        EXPECT_TRUE(button->ShowHint());
        for (int slot = 0; slot < bmpSlotCount; ++slot) {
            const bool present =
                std::find(c.pictures.begin(), c.pictures.end(), TASButtonPicture(slot)) != c.pictures.end();
            const TPanelPicture* picture = button->Picture(TASButtonPicture(slot));
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(!picture->Empty(), present) << "slot " << slot;
            if (present) {
                EXPECT_EQ(QSize(picture->Width(), picture->Height()), c.pictureSize) << "slot " << slot;
            }
        }
    }
    EXPECT_EQ(Background()->geometry(), QRect(0, 0, 482, 287));
    EXPECT_FALSE(Background()->Picture().Empty());
}

TEST_F(PhotoIndexTest, ButtonsSendTheirCommands)
{
    panel->show();
    struct Case {
        const char* hint;
        TSent expected;
    };
    const Case cases[] = {
        {FirstHint, {WM_VIEWERCOMMAND, cmdFirst, 0}},
        {PreviousHint, {WM_VIEWERCOMMAND, cmdPrevious, 0}},
        {NextHint, {WM_VIEWERCOMMAND, cmdNext, 0}},
        {LastHint, {WM_VIEWERCOMMAND, cmdLast, 0}},
        {SoundHint, {WM_VIEWERCOMMAND, cmdMusic, 0}},         // was checked: stop
        {SoundHint, {WM_VIEWERCOMMAND, cmdMusic, 1}},         // play again
        {SlideShowHint, {WM_VIEWERCOMMAND, cmdSlideShow, 1}}, // was unchecked: run
        {SlideShowHint, {WM_VIEWERCOMMAND, cmdSlideShow, 0}},
        {VolumeUpHint, {WM_VIEWERCOMMAND, cmdVolume, 1}},
        {VolumeDownHint, {WM_VIEWERCOMMAND, cmdVolume, 0}},
        {ThumbViewHint, {WM_VIEWERCOMMAND, cmdThumbView, 0}},
    };
    for (const Case& c : cases) {
        host.Sent.clear();
        Click(Button(c.hint));
        EXPECT_EQ(host.Sent, std::vector<TSent>{c.expected}) << c.hint;
    }
    EXPECT_EQ(panel->height(), 287) << "btnPhotoIndex was checked when cmdThumbView arrived";

    host.Sent.clear();
    Click(Button(CloseHint));
    EXPECT_TRUE(host.Sent.empty());
    EXPECT_EQ(host.Closes, 1);

    // At the last photo the page buttons forward are disabled: they send nothing.
    panel->ShowPhoto(2, 3);
    Click(Button(NextHint));
    Click(Button(LastHint));
    EXPECT_TRUE(host.Sent.empty());
}

// What the main window shows on the panel reads back from it, and none of it comes
// back as a command.
TEST_F(PhotoIndexTest, StateShownByTheMainWindowSendsNothingBack)
{
    panel->show();
    AddThumbnails(3);
    panel->ShowSlideShow(true);
    panel->ShowMusic(false);
    panel->ShowVolume(15);
    panel->ToggleThumbView();
    panel->StartHideTimer();
    struct Case {
        int32_t index;
        int32_t count;
        bool backward; // first and previous
        bool forward;  // next and last
    };
    const Case cases[] = {{0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}, {0, 1, false, false}};
    for (const Case& c : cases) {
        panel->ShowPhoto(c.index, c.count);
        const TPanelState state = panel->State();
        EXPECT_EQ(state.SelectedPhoto, c.index) << c.index << " of " << c.count;
        EXPECT_EQ(state.First, c.backward) << c.index << " of " << c.count;
        EXPECT_EQ(state.Previous, c.backward) << c.index << " of " << c.count;
        EXPECT_EQ(state.Next, c.forward) << c.index << " of " << c.count;
        EXPECT_EQ(state.Last, c.forward) << c.index << " of " << c.count;
        EXPECT_EQ(Button(FirstHint)->isEnabled(), c.backward);
        EXPECT_EQ(Button(LastHint)->isEnabled(), c.forward);
    }
    TPanelState state = panel->State();
    EXPECT_TRUE(state.SlideShow);
    EXPECT_TRUE(Button(SlideShowHint)->Checked());
    EXPECT_FALSE(state.Music);
    EXPECT_FALSE(Button(SoundHint)->Checked());
    EXPECT_EQ(state.Volume, QStringLiteral("15"));
    EXPECT_EQ(LabelAt(VolumeAt)->text(), QStringLiteral("15"));
    EXPECT_TRUE(state.ThumbView);
    EXPECT_EQ(panel->height(), 57) << "the thumbnail view opens only with its command";
    EXPECT_TRUE(state.HideTimer);
    panel->StopHideTimer();
    EXPECT_FALSE(panel->State().HideTimer);

    // Without music the music button is off, and it, both volume buttons and the
    // number go together.
    panel->ShowMusic(true);
    panel->HideMusicControls();
    state = panel->State();
    EXPECT_FALSE(state.Music);
    EXPECT_FALSE(state.MusicControls);
    for (const char* hint : {SoundHint, VolumeUpHint, VolumeDownHint})
        EXPECT_TRUE(Button(hint)->isHidden()) << hint;
    EXPECT_EQ(panel->childAt(VolumeAt), Background()) << "the volume number is gone";
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, ThumbnailsAreCaptionedByPage)
{
    AddThumbnails(61);
    EXPECT_EQ(panel->State().Thumbnails, 61);
    const std::pair<int, const char*> cases[] = {{0, "Cover Page"}, {1, "Page 1"}, {7, "Page 7"}, {60, "Page 60"}};
    for (const auto& [index, caption] : cases)
        EXPECT_EQ(Thumbnails()->Thumb(index).Caption(), QString::fromUtf8(caption));
    EXPECT_EQ(Thumbnails()->Thumb(3).Bitmap().size(), QSize(89, 67));
}

TEST_F(PhotoIndexTest, ThumbnailPressesGoToThatPhotoOnlyWhenTheSelectionChanges)
{
    ShowExpanded();
    AddThumbnails(6);
    TThumbList* list = Thumbnails();
    auto press = [&](int index) {
        const QPoint at(list->Thumb(index).Left() + 50, list->Thumb(index).Top() + 50);
        Press(list->viewport(), at);
        Release(list->viewport(), at);
    };
    press(2);
    EXPECT_EQ(host.Sent, (std::vector<TSent>{{WM_GOTOPHOTO, 2, 0}}));
    host.Sent.clear();
    press(2);
    EXPECT_TRUE(host.Sent.empty()) << "the selected thumbnail";

    // The main window's own selection.
    panel->ShowPhoto(4, 6);
    EXPECT_TRUE(host.Sent.empty());
    EXPECT_EQ(list->ItemIndex(), 4);
    // A press on the cell it selected sends nothing either.
    press(4);
    EXPECT_TRUE(host.Sent.empty());
    press(1);
    EXPECT_EQ(host.Sent, (std::vector<TSent>{{WM_GOTOPHOTO, 1, 0}})) << "its own presses still go";
}

TEST_F(PhotoIndexTest, ThumbnailsArrivingBeforeThePanelFirstShowsAreLaidOutInTheGrid)
{
    ASSERT_FALSE(panel->isVisible());
    AddThumbnails(12);
    panel->ShowPhoto(9, 12);
    TThumbList* list = Thumbnails();
    EXPECT_EQ(list->ColCount(), 4);
    EXPECT_EQ(list->Thumb(5).ContentLeft(), 108);
    EXPECT_EQ(list->Thumb(5).ContentTop(), 108);
    ShowExpanded();
    QCoreApplication::processEvents();
    const TThumb& selected = list->Thumb(9);
    EXPECT_GE(selected.Top(), 0);
    EXPECT_LE(selected.Top() + selected.Height(), list->ClientHeight()) << "in view";
}

TEST_F(PhotoIndexTest, SelectionOfAThumbnailNotYetArrivedIsDropped)
{
    ShowExpanded();
    AddThumbnails(3);
    panel->ShowPhoto(1, 7);
    panel->ShowPhoto(5, 7);
    AddThumbnails(4);
    EXPECT_EQ(panel->State().SelectedPhoto, 1);
    EXPECT_FALSE(Thumbnails()->Thumb(5).Selected());
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, WheelScrollsTheListByOneCellPerNotchOnlyOverIt)
{
    ShowExpanded();
    AddThumbnails(24); // six rows: scroll range 0 .. 4 + 5 * 104 + 100 - 215 = 409
    TThumbList* list = Thumbnails();
    struct Case {
        QWidget* target;
        QPoint at;
        int delta;
        int expected;
    };
    const Case cases[] = {
        {list->viewport(), {200, 100}, -120, 100},     // towards the user: down
        {list->viewport(), {200, 100}, -240, 300},     // two notches in one message
        {list->viewport(), {200, 100}, -120, 400},
        {list->viewport(), {200, 100}, -120, 409},     // clamped at the end
        {list->viewport(), {200, 100}, 120, 309},
        {list->viewport(), {200, 100}, 60, 309},       // half a notch waits ...
        {list->viewport(), {200, 100}, 60, 209},       // ... for the other half
        {Background(), {200, 20}, -120, 209},          // over the title strip: nothing
        {Button(FirstHint), {5, 5}, -120, 209},
        {list->verticalScrollBar(), {3, 3}, 120, 109}, // the scroll bar is part of the list
        {list->viewport(), {0, 0}, 360, 0},
    };
    for (const Case& c : cases) {
        Wheel(c.target, c.at, c.delta);
        EXPECT_EQ(list->VertScrollPosition(), c.expected) << c.delta;
    }
}

TEST_F(PhotoIndexTest, DraggedByTheBackgroundWithEitherButtonAndSnapped)
{
    panel->show();
    panel->MoveTo(300, 300);
    TPictureBox* background = Background();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        panel->MoveTo(300, 300);
        Press(background, QPoint(200, 10), button);
        EXPECT_TRUE(panel->Dragging());
        Move(background, QPoint(250, 110), button);
        EXPECT_EQ(panel->pos(), QPoint(350, 400)) << "the grabbed point stays under the pointer";
        // Towards the left edge (the pointer's row kept): 19 pixels from it snaps to it.
        Move(background, QPoint(200 - 331, 10), button);
        EXPECT_EQ(panel->pos(), QPoint(0, 400));
        Release(background, QPoint(0, 0), button);
        EXPECT_FALSE(panel->Dragging());
        Move(background, QPoint(100, 100), Qt::NoButton);
        EXPECT_EQ(panel->pos(), QPoint(0, 400));
    }

    // A press on a disabled button reaches the background: it drags too.
    panel->ShowPhoto(0, 2); // photo 0: no first page to go to
    Press(Button(FirstHint), QPoint(5, 5));
    EXPECT_TRUE(panel->Dragging());
    Release(panel, QPoint(5, 5));
    EXPECT_FALSE(panel->Dragging());

    // The title, the description and the volume are not the background: no drag.
    for (QLabel* label : {LabelAt(TitleAt), LabelAt(DescriptionAt), LabelAt(VolumeAt)}) {
        ASSERT_NE(label, nullptr);
        const QPoint before = panel->pos();
        Press(label, QPoint(2, 2));
        EXPECT_FALSE(panel->Dragging()) << label->text().toStdString();
        Move(label, QPoint(60, 60));
        Release(label, QPoint(60, 60));
        EXPECT_EQ(panel->pos(), before) << label->text().toStdString();
    }
}

TEST_F(PhotoIndexTest, ExpandingAtTheBottomEdgeMovesThePanelUp)
{
    panel->show();
    panel->MoveTo(100, 2000);
    ASSERT_EQ(panel->pos(), QPoint(100, 711));
    Click(Button(ThumbViewHint));
    EXPECT_EQ(panel->geometry(), QRect(100, 481, 482, 287));
    Click(Button(ThumbViewHint));
    EXPECT_EQ(panel->geometry(), QRect(100, 481, 482, 57)) << "collapsing leaves it where it is";
}

TEST_F(PhotoIndexTest, ShowingFillsTitleAndDescriptionInTheirFont)
{
    QLabel* title = LabelAt(TitleAt);
    QLabel* description = LabelAt(DescriptionAt);
    QLabel* volume = LabelAt(VolumeAt);
    ASSERT_TRUE(title && description && volume);
    EXPECT_EQ(title->text(), QStringLiteral("Title"));
    panel->show();
    EXPECT_EQ(title->text(), QStringLiteral("Summer <b>2026</b>"));
    EXPECT_EQ(title->textFormat(), Qt::PlainText) << "album texts are never markup";
    EXPECT_EQ(description->text(), QStringLiteral("Brittany"));
    EXPECT_EQ(title->pos(), QPoint(48, 33));
    EXPECT_EQ(description->geometry().right() + 1, 424) << "right-aligned: keeps its right edge";

    host.Description = "A much longer description";
    const int narrow = description->width();
    panel->hide();
    panel->show();
    EXPECT_GT(description->width(), narrow);
    EXPECT_EQ(description->geometry().right() + 1, 424);

    // The main window sets the volume number: the label follows its text.
    for (int number : {0, 15}) {
        panel->ShowVolume(number);
        QCoreApplication::processEvents();
        EXPECT_EQ(volume->text(), QString::number(number));
        EXPECT_EQ(volume->geometry(), QRect(QPoint(51, 12), volume->sizeHint())) << number;
    }

    // The same face and sizes on every machine.
    for (QLabel* label : {title, description, volume})
        EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(title->font().pixelSize(), 16);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(volume->font().pixelSize(), 13);
    EXPECT_EQ(description->font().pixelSize(), 11);
    // Drawn white on the dark strip, whatever roles the main window uses.
    const QImage shot = panel->grab().toImage();
    int brightest = 0;
    for (int y = 33; y < 53; ++y)
        for (int x = 48; x < 48 + title->width(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    EXPECT_EQ(brightest, 255);
    EXPECT_EQ(volume->palette().color(volume->foregroundRole()), QColor(0, 255, 0));
}

// The strip's width shared: worked by hand for a strip of 376 with a gap of 8.
TEST(TitleStrip, TitleAndDescriptionShareTheStripWithoutOverlap)
{
    struct TCase {
        int title, description;
        TTitleStrip expected;
    };
    const std::vector<TCase> cases = {
        {100, 80, {100, 80}},   // side by side: both whole
        {300, 68, {300, 68}},   // exactly filling it
        {0, 500, {0, 376}},     // alone, no gap: the whole strip
        {500, 0, {376, 0}},
        {330, 150, {243, 125}}, // both long: the description keeps a third
        {100, 400, {100, 268}}, // a short title whole, the description the rest
        {320, 60, {308, 60}},   // a short description whole, the title the rest
    };
    for (const TCase& c : cases) {
        const TTitleStrip fit = FitTitleStrip(376, 8, c.title, c.description);
        EXPECT_EQ(fit.Title, c.expected.Title) << c.title << " + " << c.description;
        EXPECT_EQ(fit.Description, c.expected.Description) << c.title << " + " << c.description;
    }
}

// A title too long for the strip beside its description: neither overlaps the other
// nor leaves the strip, the cut one ends in an ellipsis and shows itself whole in a
// tooltip. A description of several lines is shown on one.
TEST_F(PhotoIndexTest, ALongTitleAndItsDescriptionNeverOverlap)
{
    QLabel* title = LabelAt(TitleAt);
    QLabel* description = LabelAt(DescriptionAt);
    ASSERT_TRUE(title && description);
    struct TCase {
        std::string title, description;
    };
    for (const TCase& c : {TCase{"Summer holiday in the garden 2024", "Photos from our holiday"},
                           TCase{std::string(200, 'W'), "Photos from our holiday"},
                           TCase{"Trip", "Photos from our holiday in the garden of the house by the sea, 2024"},
                           TCase{"Trip & <b>more</b>", "First line\nsecond line\nthird"}}) {
        host.Title = c.title;
        host.Description = c.description;
        panel->hide();
        panel->show();
        const QRect t = title->geometry(), d = description->geometry();
        EXPECT_EQ(t.left(), 48);
        EXPECT_LT(t.right(), d.left()) << c.title;
        EXPECT_EQ(d.right() + 1, 424) << c.title;
        EXPECT_LE(d.bottom(), 56) << "inside the strip above the thumbnails";
        EXPECT_LE(t.bottom(), 56);
        EXPECT_FALSE(description->text().contains('\n'));
        for (auto [label, whole] : {std::pair{title, c.title}, std::pair{description, c.description}}) {
            const bool cut = label->text() != QString::fromStdString(whole).replace('\n', ' ');
            EXPECT_EQ(cut, label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            // The whole text in the tooltip of a cut one (as text, escaped, never markup).
            if (cut) {
                QTextDocument tip;
                tip.setHtml(label->toolTip());
                EXPECT_EQ(tip.toPlainText().replace('\n', ' ').toStdString(), QString::fromStdString(whole).replace('\n', ' ').toStdString());
            }
        }
    }
    // Short texts fit whole and have no tooltip.
    host.Title = "Trip";
    host.Description = "Brittany";
    panel->hide();
    panel->show();
    EXPECT_EQ(title->text(), QStringLiteral("Trip"));
    EXPECT_TRUE(title->toolTip().isEmpty());
    EXPECT_TRUE(description->toolTip().isEmpty());
}

} // namespace
