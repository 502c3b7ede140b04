#include <QFontInfo>
#include <QScrollBar>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Messages.h"
#include "PanelTestSupport.h"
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
        if (message == WM_VIEWERCOMMAND && wParam == cmdThumbView && Panel) {
            if (Panel->btnPhotoIndex->Checked()) {
                Panel->SetClientHeight(287);
                Panel->MoveTo(Panel->x(), Panel->y());
            } else {
                Panel->SetClientHeight(57);
            }
        }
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
        panel->btnPhotoIndex->SetChecked(true);
        panel->SetClientHeight(287);
    }
    void Click(QWidget* w, QPoint at = QPoint(3, 3))
    {
        Enter(w, at);
        Press(w, at);
        Release(w, at);
    }
    void AddThumbnails(int count)
    {
        const TBitmap photo = SolidBitmap(160, 120, 0x336699);
        for (int i = panel->ThumbList->Count(); count > 0; --count, ++i)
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

TEST_F(PhotoIndexTest, CreatedHiddenCollapsedAtTheCornerWithSnappingOn)
{
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 482, 57));
    EXPECT_TRUE(panel->Magnetic());
    EXPECT_EQ(panel->MagneticPower(), 20);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Album Index"));
    EXPECT_EQ(panel->ThumbList->geometry(), QRect(16, 57, 450, 215));
    EXPECT_EQ(panel->TimerHide->interval(), 5000);
    EXPECT_FALSE(panel->TimerHide->isActive());
    EXPECT_TRUE(panel->btnSound->Checked());
    EXPECT_FALSE(panel->btnSlideShow->Checked());
    EXPECT_FALSE(panel->btnPhotoIndex->Checked());

    // The hide timer hands over to the main window's click handler.
    ASSERT_TRUE(QMetaObject::invokeMethod(panel->TimerHide, "timeout", Qt::DirectConnection));
    EXPECT_EQ(host.Clicks, 1);
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, EveryButtonHasItsPicturesAtItsSize)
{
    struct Case {
        TASButton* button;
        QRect geometry;
        std::vector<TASButtonPicture> pictures;
        QSize pictureSize;
    };
    const std::vector<TASButtonPicture> six{bmpNormal, bmpActive, bmpDown, bmpNormalChecked, bmpActiveChecked,
                                            bmpDownChecked};
    const std::vector<TASButtonPicture> page{bmpNormal, bmpDisable, bmpActive, bmpDown};
    const Case cases[] = {
        {panel->btnSlideShow, {432, 0, 50, 50}, six, {50, 50}},
        {panel->btnFirst, {127, 3, 39, 24}, page, {39, 24}},
        {panel->btnPrevious, {173, 3, 38, 24}, page, {38, 24}},
        {panel->btnNext, {219, 3, 37, 24}, page, {37, 24}},
        {panel->btnLast, {261, 3, 38, 24}, page, {38, 24}},
        {panel->btnSound, {3, 3, 30, 24}, {bmpNormal, bmpActive, bmpNormalChecked, bmpActiveChecked}, {30, 24}},
        {panel->btnClose, {355, 4, 37, 15}, {bmpNormal, bmpActive}, {37, 15}},
        {panel->btnIncVolume, {35, 3, 10, 12}, {bmpNormal, bmpActive}, {10, 12}},
        {panel->btnDecVolume, {34, 15, 13, 13}, {bmpNormal, bmpActive}, {10, 10}},
        {panel->btnPhotoIndex, {18, 32, 24, 24}, six, {24, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->toolTip().toStdString());
        EXPECT_EQ(c.button->geometry(), c.geometry);
        EXPECT_TRUE(c.button->ShowHint());
        for (int slot = 0; slot < bmpSlotCount; ++slot) {
            const bool present =
                std::find(c.pictures.begin(), c.pictures.end(), TASButtonPicture(slot)) != c.pictures.end();
            const TPanelPicture* picture = c.button->Picture(TASButtonPicture(slot));
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(!picture->Empty(), present) << "slot " << slot;
            if (present) {
                EXPECT_EQ(QSize(picture->Width(), picture->Height()), c.pictureSize) << "slot " << slot;
            }
        }
    }
    EXPECT_EQ(panel->ImageFace->geometry(), QRect(0, 0, 482, 287));
    EXPECT_FALSE(panel->ImageFace->Picture().Empty());
}

TEST_F(PhotoIndexTest, ButtonsSendTheirCommands)
{
    panel->show();
    struct Case {
        TASButton* button;
        TSent expected;
    };
    const Case cases[] = {
        {panel->btnFirst, {WM_VIEWERCOMMAND, cmdFirst, 0}},
        {panel->btnPrevious, {WM_VIEWERCOMMAND, cmdPrevious, 0}},
        {panel->btnNext, {WM_VIEWERCOMMAND, cmdNext, 0}},
        {panel->btnLast, {WM_VIEWERCOMMAND, cmdLast, 0}},
        {panel->btnSound, {WM_VIEWERCOMMAND, cmdMusic, 0}},         // was checked: stop
        {panel->btnSound, {WM_VIEWERCOMMAND, cmdMusic, 1}},         // play again
        {panel->btnSlideShow, {WM_VIEWERCOMMAND, cmdSlideShow, 1}}, // was unchecked: run
        {panel->btnSlideShow, {WM_VIEWERCOMMAND, cmdSlideShow, 0}},
        {panel->btnIncVolume, {WM_VIEWERCOMMAND, cmdVolume, 1}},
        {panel->btnDecVolume, {WM_VIEWERCOMMAND, cmdVolume, 0}},
        {panel->btnPhotoIndex, {WM_VIEWERCOMMAND, cmdThumbView, 0}},
    };
    for (const Case& c : cases) {
        host.Sent.clear();
        Click(c.button);
        EXPECT_EQ(host.Sent, std::vector<TSent>{c.expected}) << c.button->toolTip().toStdString();
    }
    EXPECT_EQ(panel->height(), 287) << "btnPhotoIndex was checked when cmdThumbView arrived";

    host.Sent.clear();
    Click(panel->btnClose);
    EXPECT_TRUE(host.Sent.empty());
    EXPECT_EQ(host.Closes, 1);

    // A disabled page button sends nothing.
    panel->btnNext->setEnabled(false);
    Click(panel->btnNext);
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, ThumbnailsAreCaptionedByPage)
{
    AddThumbnails(61);
    EXPECT_EQ(panel->ThumbList->Count(), 61);
    const std::pair<int, const char*> cases[] = {{0, "Cover Page"}, {1, "Page 1"}, {7, "Page 7"}, {60, "Page 60"}};
    for (const auto& [index, caption] : cases)
        EXPECT_EQ(panel->ThumbList->Thumb(index).Caption(), QString::fromUtf8(caption));
    EXPECT_EQ(panel->ThumbList->Thumb(3).Bitmap().size(), QSize(89, 67));
}

TEST_F(PhotoIndexTest, ThumbnailPressesGoToThatPhotoOnlyWhenTheSelectionChanges)
{
    ShowExpanded();
    AddThumbnails(6);
    TThumbList* list = panel->ThumbList;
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

    // The main window's own selection: its handler detached, as it does.
    list->OnChanged = nullptr;
    list->SelectIndex(4, true);
    list->OnChanged = [this](QObject* s, int o, int n) { panel->ThumbListChanged(s, o, n); };
    EXPECT_TRUE(host.Sent.empty());
    EXPECT_EQ(list->ItemIndex(), 4);
    // Even attached, a selection of the selected cell sends nothing.
    list->SelectIndex(4, true);
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, ThumbnailsArrivingBeforeThePanelFirstShowsAreLaidOutInTheGrid)
{
    ASSERT_FALSE(panel->isVisible());
    AddThumbnails(12);
    panel->ThumbList->SelectIndex(9, false);
    EXPECT_EQ(panel->ThumbList->ColCount(), 4);
    EXPECT_EQ(panel->ThumbList->Thumb(5).ContentLeft(), 108);
    EXPECT_EQ(panel->ThumbList->Thumb(5).ContentTop(), 108);
    ShowExpanded();
    QCoreApplication::processEvents();
    const TThumb& selected = panel->ThumbList->Thumb(9);
    EXPECT_GE(selected.Top(), 0);
    EXPECT_LE(selected.Top() + selected.Height(), panel->ThumbList->ClientHeight()) << "in view";
}

TEST_F(PhotoIndexTest, SelectionOfAThumbnailNotYetArrivedIsDropped)
{
    ShowExpanded();
    AddThumbnails(3);
    panel->ThumbList->SelectIndex(1, true);
    host.Sent.clear();
    panel->ThumbList->SelectIndex(5, true);
    AddThumbnails(4);
    EXPECT_EQ(panel->ThumbList->ItemIndex(), 1);
    EXPECT_FALSE(panel->ThumbList->Thumb(5).Selected());
    EXPECT_TRUE(host.Sent.empty());
}

TEST_F(PhotoIndexTest, WheelScrollsTheListByOneCellPerNotchOnlyOverIt)
{
    ShowExpanded();
    AddThumbnails(24); // six rows: scroll range 0 .. 4 + 5 * 104 + 100 - 215 = 409
    TThumbList* list = panel->ThumbList;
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
        {panel->ImageFace, {200, 20}, -120, 209},      // over the title strip: nothing
        {panel->btnFirst, {5, 5}, -120, 209},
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
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        panel->MoveTo(300, 300);
        Press(panel->ImageFace, QPoint(200, 10), button);
        EXPECT_TRUE(panel->Dragging());
        Move(panel->ImageFace, QPoint(250, 110), button);
        EXPECT_EQ(panel->pos(), QPoint(350, 400)) << "the grabbed point stays under the pointer";
        // Towards the left edge (the pointer's row kept): 19 pixels from it snaps to it.
        Move(panel->ImageFace, QPoint(200 - 331, 10), button);
        EXPECT_EQ(panel->pos(), QPoint(0, 400));
        Release(panel->ImageFace, QPoint(0, 0), button);
        EXPECT_FALSE(panel->Dragging());
        Move(panel->ImageFace, QPoint(100, 100), Qt::NoButton);
        EXPECT_EQ(panel->pos(), QPoint(0, 400));
    }

    // A press on a disabled button reaches the background: it drags too.
    panel->btnFirst->setEnabled(false);
    Press(panel->btnFirst, QPoint(5, 5));
    EXPECT_TRUE(panel->Dragging());
    Release(panel, QPoint(5, 5));
    EXPECT_FALSE(panel->Dragging());

    // The title, the description and the volume are not the background: no drag.
    for (QLabel* label : {panel->Label1, panel->Label2, panel->LabelVolume}) {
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
    Click(panel->btnPhotoIndex);
    EXPECT_EQ(panel->geometry(), QRect(100, 481, 482, 287));
    Click(panel->btnPhotoIndex);
    EXPECT_EQ(panel->geometry(), QRect(100, 481, 482, 57)) << "collapsing leaves it where it is";
}

TEST_F(PhotoIndexTest, ShowingFillsTitleAndDescriptionInTheirFont)
{
    EXPECT_EQ(panel->Label1->text(), QStringLiteral("Title"));
    panel->show();
    EXPECT_EQ(panel->Label1->text(), QStringLiteral("Summer <b>2026</b>"));
    EXPECT_EQ(panel->Label1->textFormat(), Qt::PlainText) << "album texts are never markup";
    EXPECT_EQ(panel->Label2->text(), QStringLiteral("Brittany"));
    EXPECT_EQ(panel->Label1->pos(), QPoint(48, 33));
    EXPECT_EQ(panel->Label2->geometry().right() + 1, 424) << "right-aligned: keeps its right edge";

    host.Description = "A much longer description";
    const int narrow = panel->Label2->width();
    panel->hide();
    panel->show();
    EXPECT_GT(panel->Label2->width(), narrow);
    EXPECT_EQ(panel->Label2->geometry().right() + 1, 424);

    // The main window sets the volume number: the label follows its text.
    for (const char* volume : {"0", "15"}) {
        panel->LabelVolume->setText(QString::fromLatin1(volume));
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->LabelVolume->geometry(), QRect(QPoint(51, 12), panel->LabelVolume->sizeHint())) << volume;
    }

    // The same face and sizes on every machine.
    for (QLabel* label : {panel->Label1, panel->Label2, panel->LabelVolume})
        EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(panel->Label1->font().pixelSize(), 16);
    EXPECT_TRUE(panel->Label1->font().bold());
    EXPECT_EQ(panel->LabelVolume->font().pixelSize(), 13);
    EXPECT_EQ(panel->Label2->font().pixelSize(), 11);
    // Drawn white on the dark strip, whatever roles the main window uses.
    const QImage shot = panel->grab().toImage();
    int brightest = 0;
    for (int y = 33; y < 53; ++y)
        for (int x = 48; x < 48 + panel->Label1->width(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    EXPECT_EQ(brightest, 255);
    EXPECT_EQ(panel->LabelVolume->palette().color(panel->LabelVolume->foregroundRole()), QColor(0, 255, 0));
}

} // namespace
