/*
 * Checks that a form moved inside a parent standing for the screen snaps to the screen's edges and
 * is kept within them. SetUp places a 482 x 57 form at (100, 100) in a 1024 x 768 parent, with
 * snapping on. Both MoveTo and WMMoving apply the rule, and SnapToScreen is called directly for a
 * form wider than the screen.
 */
#include <gtest/gtest.h>
#include <memory>

#include "uMagneticForm.h"

namespace {

// A 482 x 57 form floating in a 1024 x 768 "screen" (the full-screen main window).
class MagneticFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<QWidget>();
        screen->resize(1024, 768);
        form = new TMagneticForm(screen.get());
        form->setGeometry(100, 100, 482, 57);
        form->SetMagnetic(true);
        screen->show();
    }
    std::unique_ptr<QWidget> screen;
    TMagneticForm* form = nullptr;
};

TEST_F(MagneticFormTest, SnapsAndClampsToTheScreenEdges)
{
    EXPECT_EQ(TMagneticForm().MagneticPower(), 20);
    EXPECT_FALSE(TMagneticForm().Magnetic());
    struct Case {
        QPoint to, expected;
    };
    // Worked: the form's right edge meets the screen at x = 1024 - 482 = 542, so x = 523, 19 away,
    // snaps there while 522, 20 away, stays. At the bottom, 768 - 57 = 711, so y = 692 snaps to
    // 711.
    const Case cases[] = {
        {{15, 300}, {0, 300}},     {{20, 300}, {20, 300}},     // strictly closer than 20
        {{522, 300}, {522, 300}},  {{523, 300}, {542, 300}},   // 1024 - 482 - 20 stays
        {{300, 19}, {300, 0}},     {{300, 691}, {300, 691}},   {{300, 692}, {300, 711}},
        {{-100, -50}, {0, 0}},     {{2000, 2000}, {542, 711}}, // beyond an edge: clamped
    };
    for (const Case& c : cases) {
        form->MoveTo(c.to.x(), c.to.y());
        EXPECT_EQ(form->pos(), c.expected) << "MoveTo(" << c.to.x() << ", " << c.to.y() << ")";
        EXPECT_EQ(form->size(), QSize(482, 57));
    }
}

TEST_F(MagneticFormTest, TallerFormIsPulledUpOntoTheScreen)
{
    form->move(300, 600);
    form->resize(482, 287);
    // MoveTo with the current position applies the rule again after the resize.
    form->MoveTo(form->x(), form->y());
    EXPECT_EQ(form->pos(), QPoint(300, 481)) << "768 - 287";
}

TEST_F(MagneticFormTest, RectangleIsRebuiltFromTheCurrentSize)
{
    TRect proposed = Rect(30, 30, 31, 900);
    // The proposed right and bottom are ignored: both are rebuilt as left plus width and top plus
    // height, 30 + 482 = 512 and 30 + 57 = 87.
    form->WMMoving(proposed);
    EXPECT_EQ(proposed, Rect(30, 30, 512, 87));
}

TEST_F(MagneticFormTest, DoesNothingWhileSnappingIsOff)
{
    form->SetMagnetic(false);
    form->MoveTo(15, 300);
    EXPECT_EQ(form->pos(), QPoint(100, 100));
    TRect proposed = Rect(-5, -5, 10, 10);
    form->WMMoving(proposed);
    EXPECT_EQ(proposed, Rect(-5, -5, 10, 10));
}

TEST_F(MagneticFormTest, FormWiderThanTheScreen)
{
    form->resize(1100, 57);
    for (int left : {20, 300})
        EXPECT_EQ(SnapToScreen(Rect(left, 100, 0, 0), 1100, 57, 1024, 768, 20).Left, -76) << left;
    for (int left : {19, -300})
        EXPECT_EQ(SnapToScreen(Rect(left, 100, 0, 0), 1100, 57, 1024, 768, 20).Left, 0) << left;
    form->MoveTo(500, 100);
    EXPECT_EQ(form->x(), -76);
}

} // namespace
