/*
 * Checks how a picture button draws and handles the mouse. It paints the button on a host widget
 * of a known colour and reads back one pixel. Each picture slot gets its own solid colour, so
 * ShownSlot turns the pixel at (5, 5) into the slot on show, or into -1 when the host's colour
 * shows through. SetUp builds a fresh 100 x 100 host with the button at (10, 10) for each test.
 * Mouse input goes through the Press, Move, Release, Enter and Leave helpers, which send events
 * straight to the button, so a test can set a mouse state without a real pointer.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "ASButton.h"
#include "PanelTestSupport.h"

namespace {

// Differs from every slot colour, so reading it back means no picture was drawn at that point.
const QRgb Parent = 0xFF102030;
// One colour per picture slot, so a grab tells which picture is on show.
const QRgb SlotColour[bmpSlotCount] = {0xFFFF0000, 0xFF808080, 0xFF00FF00, 0xFF0000FF,
                                       0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF};

class ASButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(100, 100);
        // With auto-fill and the Window role set to Parent, the host paints Parent behind the
        // button, so a grab where the button draws nothing reads as Parent.
        host->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor::fromRgb(Parent));
        host->setPalette(palette);
        // The button has no owner of its own here: the host is its Qt parent and deletes it when
        // the unique_ptr goes.
        button = new TASButton(host.get());
        button->move(10, 10);
        host->show();
    }

    // Gives the button the pictures of `which` (20 x 20 unless said otherwise).
    void Fill(std::initializer_list<TASButtonPicture> which, int w = 20, int h = 20)
    {
        // Each picture is a local that dies at the end of its iteration, so these tests depend on
        // the button keeping its own copy, which KeepsItsOwnCopyOfAPicture checks.
        for (TASButtonPicture slot : which) {
            TPanelPicture picture;
            picture.SetImage(Solid(w, h, SlotColour[slot]));
            button->SetPicture(slot, &picture);
        }
    }
    void FillAll()
    {
        Fill({bmpNormal, bmpDisable, bmpActive, bmpDown, bmpNormalChecked, bmpActiveChecked, bmpDownChecked, bmpMask});
    }

    // The grab takes the host's pixels under the button's rectangle, so its coordinates are the
    // button's and the parent's background is included.
    QImage Shot() { return host->grab(button->geometry()).toImage(); }
    QRgb Shown(QPoint at = QPoint(5, 5)) { return Shot().pixel(at); }
    // The picture on show, or -1 when only the parent shows.
    int ShownSlot()
    {
        const QRgb c = Shown();
        for (int s = 0; s < bmpSlotCount; ++s)
            if (c == SlotColour[s])
                return s;
        // A colour that is neither a slot's nor the parent's fails the test here, and -1 is still
        // returned.
        EXPECT_EQ(c, Parent);
        return -1;
    }

    std::unique_ptr<QWidget> host;
    TASButton* button = nullptr;
};

TEST_F(ASButtonTest, CreatedAsThirtyByThirtyUncheckedPushButton)
{
    TASButton fresh;
    EXPECT_EQ(fresh.size(), QSize(30, 30));
    EXPECT_EQ(fresh.Style(), syNormal);
    EXPECT_FALSE(fresh.Checked());
    EXPECT_EQ(fresh.Alpha(), 255);
    EXPECT_EQ(fresh.MouseState(), TASButton::msNormal);
    for (int s = 0; s < bmpSlotCount; ++s) {
        ASSERT_NE(fresh.Picture(TASButtonPicture(s)), nullptr);
        EXPECT_TRUE(fresh.Picture(TASButtonPicture(s))->Empty());
    }
}

TEST_F(ASButtonTest, DrawsThePictureOfItsState)
{
    FillAll();
    // Check style, so that the checked cases below can show the checked pictures.
    button->SetStyle(syCheck);
    struct Case {
        bool enabled;
        TASButton::TMouseState state;
        bool checked;
        TASButtonPicture expected;
    };
    const Case cases[] = {
        {false, TASButton::msNormal, false, bmpDisable},  {false, TASButton::msActive, true, bmpDisable},
        {false, TASButton::msDown, true, bmpDisable},     {true, TASButton::msNormal, false, bmpNormal},
        {true, TASButton::msDown, false, bmpDown},        {true, TASButton::msActive, false, bmpActive},
        {true, TASButton::msNormal, true, bmpNormalChecked}, {true, TASButton::msDown, true, bmpDownChecked},
        {true, TASButton::msActive, true, bmpActiveChecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " state " << c.state << " checked " << c.checked);
        // The state is reached while the button is enabled, because a disabled button ignores
        // presses; it is disabled only afterwards, at the setEnabled(c.enabled) below.
        button->setEnabled(true);
        button->SetChecked(c.checked);
        // Leave resets the mouse state to msNormal, whatever the previous case left.
        Leave(button);
        if (c.state != TASButton::msNormal)
            Enter(button);
        if (c.state == TASButton::msDown)
            Press(button, QPoint(5, 5));
        ASSERT_EQ(button->MouseState(), c.state);
        button->setEnabled(c.enabled);
        EXPECT_EQ(ShownSlot(), c.expected);
        if (c.state == TASButton::msDown) {
            // Re-enabled before the release, and released at (50, 50), outside the 20 x 20 button,
            // so no click toggles Checked for the next case.
            button->setEnabled(true);
            Release(button, QPoint(50, 50));
        }
    }
}

TEST_F(ASButtonTest, MissingPicturesFallBackOnceToTheRestingPicture)
{
    // A check button without pressed or disabled pictures.
    button->SetStyle(syCheck);
    // bmpDown, bmpDownChecked and bmpDisable stay empty.
    Fill({bmpNormal, bmpActive, bmpNormalChecked, bmpActiveChecked});
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        button->SetChecked(checked);
        const int resting = checked ? bmpNormalChecked : bmpNormal;
        Enter(button);
        Press(button, QPoint(5, 5));
        EXPECT_EQ(button->MouseState(), TASButton::msDown);
        // The empty pressed picture gives way to the resting picture, not the active one, even
        // with the pointer inside.
        EXPECT_EQ(ShownSlot(), resting) << "pressed";
        Release(button, QPoint(50, 50));
        button->setEnabled(false);
        EXPECT_EQ(ShownSlot(), resting) << "disabled";
        button->setEnabled(true);
    }

    // Null assigned to bmpNormal: no size change, and nothing where a picture is empty.
    button->SetChecked(false);
    Leave(button);
    const QSize before = button->size();
    button->SetPicture(bmpNormal, nullptr);
    EXPECT_EQ(button->Picture(bmpNormal), nullptr);
    EXPECT_EQ(button->size(), before);
    // A null picture object draws nothing at all.
    EXPECT_EQ(ShownSlot(), -1) << "normal state, no picture object";
    Press(button, QPoint(5, 5));
    // The empty bmpDown would fall back to bmpNormal, which is now null, so nothing is drawn.
    EXPECT_EQ(ShownSlot(), -1) << "pressed, empty pressed picture, no fallback";
    // A release inside is a click, which checks the button; the pointer is still inside, so it is
    // active and checked.
    Release(button, QPoint(5, 5));
    EXPECT_EQ(ShownSlot(), int(bmpActiveChecked)) << "a click checked it; its active picture exists";
}

TEST_F(ASButtonTest, CentresSmallerPicturesAndCutsLargerOnes)
{
    struct Case {
        QSize button, picture;
        QPoint firstPicturePixel;
    };
    // Worked: a 10 x 10 picture in a 13 x 13 button starts at (13 - 10) / 2 = 1 on both axes. An
    // 11-wide picture in a 30-wide button starts at 9. A 40-high picture in a 20-high button is
    // cut, and its first visible row is 0.
    const Case cases[] = {
        {{13, 13}, {10, 10}, {1, 1}},
        {{10, 12}, {10, 12}, {0, 0}},
        {{30, 20}, {11, 40}, {9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button.width() << "x" << c.button.height());
        TPanelPicture picture;
        picture.SetImage(Solid(c.picture.width(), c.picture.height(), SlotColour[bmpNormal]));
        button->SetPicture(bmpNormal, &picture);
        // Setting bmpNormal resizes the button to that picture, so the resize that follows is
        // needed to test placement.
        EXPECT_EQ(button->size(), c.picture) << "bmpNormal sizes the button";
        button->resize(c.button);
        const QImage shot = Shot();
        const QPoint p = c.firstPicturePixel;
        EXPECT_EQ(shot.pixel(p), SlotColour[bmpNormal]);
        if (p.x() > 0) {
            EXPECT_EQ(shot.pixel(p.x() - 1, p.y()), Parent);
        }
        if (p.y() > 0) {
            EXPECT_EQ(shot.pixel(p.x(), p.y() - 1), Parent);
        }
        // Right and bottom are the picture's exclusive ends, clipped to the button: in the 13 x 13
        // case min(13, 1 + 10) = 11, so (10, 10) is picture and (11, 10) is parent.
        const int right = std::min(c.button.width(), p.x() + c.picture.width());
        const int bottom = std::min(c.button.height(), p.y() + c.picture.height());
        EXPECT_EQ(shot.pixel(right - 1, bottom - 1), SlotColour[bmpNormal]);
        if (right < c.button.width()) {
            EXPECT_EQ(shot.pixel(right, bottom - 1), Parent);
        }
    }
}

TEST_F(ASButtonTest, KeepsItsOwnCopyOfAPicture)
{
    TPanelPicture picture;
    picture.SetImage(Solid(20, 20, SlotColour[bmpNormal]));
    button->SetPicture(bmpNormal, &picture);
    picture.SetImage(Solid(20, 20, SlotColour[bmpDown]));
    EXPECT_EQ(ShownSlot(), int(bmpNormal));
}

TEST_F(ASButtonTest, PressDragOutAndBack)
{
    FillAll();
    int clicks = 0;
    button->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    Enter(button);
    Press(button, QPoint(5, 5));
    EXPECT_EQ(ShownSlot(), int(bmpDown));
    // Dragging out while held drops to msNormal and shows bmpNormal, not bmpDown.
    Move(button, QPoint(60, 5)); // out, still held
    EXPECT_EQ(button->MouseState(), TASButton::msNormal);
    EXPECT_EQ(ShownSlot(), int(bmpNormal));
    // Coming back in does not resume the pressed look, yet the release below still counts as a
    // click.
    Move(button, QPoint(6, 6)); // back in: active, not pressed
    EXPECT_EQ(button->MouseState(), TASButton::msActive);
    EXPECT_EQ(ShownSlot(), int(bmpActive));
    Release(button, QPoint(6, 6));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->MouseState(), TASButton::msActive);

    // Released outside: no click, and the state stays normal.
    Press(button, QPoint(5, 5));
    Move(button, QPoint(60, 5));
    Release(button, QPoint(60, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->MouseState(), TASButton::msNormal);

    // Other buttons neither press nor click.
    Enter(button);
    // A right press leaves the state at msActive, not msDown.
    Press(button, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(button->MouseState(), TASButton::msActive);
    Release(button, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ASButtonTest, ClickTogglesACheckButtonBeforeOnClick)
{
    FillAll();
    std::vector<bool> seen;
    // The handler records Checked as it is during the click, so {true, false} shows that the
    // toggle comes first.
    button->OnClick = [&](QObject*) { seen.push_back(button->Checked()); };
    button->SetStyle(syCheck);
    for (int i = 0; i < 2; ++i) {
        Enter(button);
        Press(button, QPoint(5, 5));
        Release(button, QPoint(5, 5));
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    // A push button fires without toggling.
    button->SetStyle(syNormal);
    // The pointer never left the button, so no Enter is needed.
    Press(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

TEST_F(ASButtonTest, DoubleClickIsOneClick)
{
    FillAll();
    button->SetStyle(syCheck);
    int clicks = 0;
    button->OnClick = [&](QObject*) { ++clicks; };
    Enter(button);
    Press(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    // A double-click event in place of the second press gives no pressed state and no second
    // click, so Checked stays as the first click set it.
    DoubleClickPress(button, QPoint(5, 5));
    EXPECT_EQ(button->MouseState(), TASButton::msActive) << "no pressed picture on the second press";
    EXPECT_EQ(ShownSlot(), int(bmpActiveChecked));
    Release(button, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Checked()) << "toggled once";
}

TEST_F(ASButtonTest, DisabledButtonIgnoresPressesButFollowsThePointer)
{
    FillAll();
    button->SetStyle(syCheck);
    int clicks = 0;
    button->OnClick = [&](QObject*) { ++clicks; };
    Enter(button);
    // Disabling shows bmpDisable but keeps the mouse state following the pointer (msActive).
    button->setEnabled(false);
    EXPECT_EQ(ShownSlot(), int(bmpDisable));
    Press(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->Checked());
    EXPECT_EQ(button->MouseState(), TASButton::msActive);
    button->setEnabled(true); // the pointer is still inside
    EXPECT_EQ(ShownSlot(), int(bmpActive));

    // Disabled while held down: the release gives no click.
    Press(button, QPoint(5, 5));
    // Toggling enabled while held cancels the press, so the release that follows is no click.
    button->setEnabled(false);
    button->setEnabled(true);
    Release(button, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ASButtonTest, SettersRepaintOnlyOnChange)
{
    FillAll();
    TPaintCounter paints(button);
    // This flushes the paints from showing and filling, so each case starts from a quiet count.
    QCoreApplication::processEvents();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool repaints;
    };
    // The cases run in order, and each starts from the state the previous ones left.
    const Case cases[] = {
        {"Checked on a push button", [&] { button->SetChecked(true); }, false},
        {"same Style", [&] { button->SetStyle(syNormal); }, false},
        {"Style", [&] { button->SetStyle(syCheck); }, true},
        {"Checked on a check button", [&] { button->SetChecked(true); }, true},
        {"same Checked", [&] { button->SetChecked(true); }, false},
        {"same Alpha", [&] { button->SetAlpha(255); }, false},
        {"Alpha", [&] { button->SetAlpha(0); }, true},
        {"Style back leaves Checked", [&] { button->SetStyle(syNormal); }, true},
        {"Checked off on a push button", [&] { button->SetChecked(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = paints.Count;
        c.change();
        // This delivers any update the setter queued, so the counter can see it.
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.Count > before, c.repaints);
    }
    EXPECT_TRUE(button->Checked()) << "changing Style does not touch Checked";
    EXPECT_EQ(ShownSlot(), int(bmpNormalChecked)) << "Alpha 0 draws like 255";
}

} // namespace
