#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "NormalThumbList.h"
#include "PanelTestSupport.h"

namespace {

// The list as the panel sets it up: 450 x 215, cells 100 x 100, Seg 4.
class ThumbListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<TThumbList>();
        list->setFrameShape(QFrame::NoFrame);
        list->resize(450, 215);
        list->SetThumbWidth(100);
        list->SetThumbHeight(100);
        list->SetSeg(4);
        list->SetFocusColor(clNavy);
        list->SetColor(clWhite);
        list->show();
        list->OnChanged = [this](QObject* sender, int o, int n) {
            EXPECT_EQ(sender, list.get());
            events.push_back("changed " + std::to_string(o) + "->" + std::to_string(n));
        };
        list->OnScrollEnd = [this](QObject* sender) {
            EXPECT_EQ(sender, list.get());
            events.push_back("scroll end");
        };
    }

    void Add(int count)
    {
        for (int i = 0; i < count; ++i)
            list->AddThumb();
        // Scroll bars come and go a moment after the range changes.
        QCoreApplication::processEvents();
    }
    QPoint Pos(int index) { return QPoint(list->Thumb(index).Left(), list->Thumb(index).Top()); }
    QPoint Centre(int index) { return Pos(index) + QPoint(50, 50); }
    void PressCell(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(list->viewport(), Centre(index), button);
        Release(list->viewport(), Centre(index), button);
    }

    std::unique_ptr<TThumbList> list;
    std::vector<std::string> events;
};

TEST_F(ThumbListTest, ArrangesCellsRowByRow)
{
    Add(6);
    EXPECT_EQ(list->ColCount(), 4);
    const QPoint expected[] = {{4, 4}, {108, 4}, {212, 4}, {316, 4}, {4, 108}, {108, 108}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Pos(i), expected[i]) << "cell " << i;
    EXPECT_EQ(list->Thumb(5).Width(), 100);

    // Sideways: as many rows as fit down (215 div 104 = 2), columns to hold them all,
    // still filled row by row.
    list->SetSortType(stLeft);
    list->Arrange(0);
    EXPECT_EQ(list->ColCount(), 3);
    const QPoint sideways[] = {{4, 4}, {108, 4}, {212, 4}, {4, 108}, {108, 108}, {212, 108}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Pos(i), sideways[i]) << "cell " << i;

    // Seg arranges again, at once; the first cell stays where it is (4 <= Seg).
    list->SetSortType(stTop);
    list->SetSeg(10);
    EXPECT_EQ(Pos(1), QPoint(114, 4));
    EXPECT_EQ(Pos(4), QPoint(4, 114)) << "450 div 110: 4 columns";
}

// Cells that arrive while the list is scrolled land on the grid, whatever the scroll
// position; scrolled by exactly Seg the first cell's top is 0, which once read as "not
// scrolled" and put new cells Seg pixels too low.
TEST_F(ThumbListTest, ACellAddedWhileScrolledLandsOnTheGrid)
{
    Add(16);
    int next = 16;
    for (const int scroll : {0, 3, 4, 5, 10, 4}) {
        list->SetVertScrollPosition(scroll);
        list->AddThumb();
        const int added = next++;
        EXPECT_EQ(list->Thumb(added).Top() - list->Thumb(added - 4).Top(), 104) << "scrolled by " << scroll;
        EXPECT_EQ(list->Thumb(added).Left(), list->Thumb(added % 4).Left()) << "scrolled by " << scroll;
        EXPECT_EQ(list->Thumb(0).Top(), 4 - scroll);
    }
}

TEST_F(ThumbListTest, SelectIndexIgnoresCellsThatDoNotExist)
{
    Add(5);
    for (int index : {7, 5, -1}) {
        list->SelectIndex(index, true);
        EXPECT_EQ(list->ItemIndex(), -1);
    }
    EXPECT_TRUE(events.empty());
    Add(3); // cell 7 arrives: the earlier request is not remembered
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_FALSE(list->Thumb(7).Selected());
}

TEST_F(ThumbListTest, SelectIndexOnTheSelectedCellNotifiesWithoutScrolling)
{
    Add(5);
    list->SelectIndex(2, false);
    EXPECT_EQ(events, (std::vector<std::string>{"scroll end"}));
    events.clear();
    list->SelectIndex(2, true);
    EXPECT_EQ(events, (std::vector<std::string>{"changed 2->2"}));
    events.clear();
    list->SelectIndex(4, true);
    EXPECT_EQ(events, (std::vector<std::string>{"scroll end", "changed 2->4"}));
    EXPECT_FALSE(list->Thumb(2).Selected());
    EXPECT_TRUE(list->Thumb(4).Selected());
}

TEST_F(ThumbListTest, PressSelectsWithScrollEndBeforeChanged)
{
    Add(5);
    list->SelectIndex(1, false);
    events.clear();
    PressCell(3);
    EXPECT_EQ(events, (std::vector<std::string>{"scroll end", "changed 1->3"}));
    EXPECT_FALSE(list->Thumb(1).Selected());
    EXPECT_TRUE(list->Thumb(3).Selected());

    events.clear();
    PressCell(3);
    EXPECT_TRUE(events.empty()) << "the selected cell fires nothing";

    PressCell(0, Qt::RightButton);
    EXPECT_EQ(list->ItemIndex(), 0) << "any button selects";

    events.clear();
    Press(list->viewport(), QPoint(440, 200)); // between cells
    EXPECT_TRUE(events.empty());
}

TEST_F(ThumbListTest, ClickAndDoubleClickEvents)
{
    Add(3);
    int clicks = 0, doubleClicks = 0;
    list->OnThumbClick = [&](QObject*) { ++clicks; };
    list->OnThumbDblClick = [&](QObject*) { ++doubleClicks; };
    PressCell(1);
    DoubleClickPress(list->viewport(), Centre(1));
    Release(list->viewport(), Centre(1));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 1);

    // A selected cell dragged more than 5 pixels starts a drag that nothing takes: no
    // click, and the pointer says so until the release.
    Press(list->viewport(), Centre(1));
    Move(list->viewport(), Centre(1) + QPoint(5, -5));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(list->Thumb(1).MouseInside());
    Move(list->viewport(), Centre(1) + QPoint(6, 0));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ForbiddenCursor);
    Release(list->viewport(), Centre(1) + QPoint(6, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);

    Move(list->viewport(), QPoint(440, 200), Qt::NoButton); // off the cells
    EXPECT_FALSE(list->Thumb(1).MouseInside());
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ThumbListTest, ScrollsTheSelectionIntoView)
{
    Add(16); // four rows: tops 4, 108, 212, 316
    ASSERT_EQ(Pos(8), QPoint(4, 212));
    list->SelectIndex(8, false);
    EXPECT_EQ(list->VertScrollPosition(), 101) << "212 + 100 + 4 - 215";
    EXPECT_EQ(list->Thumb(8).Top(), 111);

    list->SelectIndex(9, false); // same row, fully in view: no scroll
    EXPECT_EQ(list->VertScrollPosition(), 101);

    list->SelectIndex(0, false); // above: its top comes to Seg
    EXPECT_EQ(list->VertScrollPosition(), 0);
    EXPECT_EQ(list->Thumb(0).Top(), 4);

    list->SelectIndex(12, false); // wants 205, the range ends at 416 - 215
    EXPECT_EQ(list->VertScrollPosition(), 201);
}

TEST_F(ThumbListTest, FitRectExamples)
{
    struct Case {
        int w, h, bw, bh;
        TRect expected;
    };
    const Case cases[] = {
        {320, 240, 89, 89, Rect(0, 11, 89, 78)},     // shrunk, centred vertically
        {60, 40, 89, 89, Rect(14, 24, 74, 64)},      // never enlarged
        {50, 200, 89, 89, Rect(33, 0, 55, 89)},      // narrow and tall: shrunk by height
        {4000, 3000, 89, 89, Rect(0, 11, 89, 78)},
        {3000, 4000, 89, 89, Rect(11, 0, 78, 89)},
        {89, 89, 89, 89, Rect(0, 0, 89, 89)},
        {1000, 3, 89, 89, Rect(0, 44, 89, 44)},     // rounds to no height at all
        {1, 1, 89, 89, Rect(44, 44, 45, 45)},       // a single pixel still shows
        {50, 50, 1, 1, Rect(0, 0, 1, 1)},           // and fills a box of one pixel
        {0, 50, 89, 89, TRect{}},
        {50, 50, 0, 89, TRect{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRect(c.w, c.h, c.bw, c.bh), c.expected) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
}

TEST_F(ThumbListTest, CellKeepsASmallCopyAndDrawsItCentred)
{
    Add(2);
    TThumb& cell = list->Thumb(0);
    TBitmap picture = SolidBitmap(320, 240, 0xFF0000);
    cell.SetPicture(&picture);
    picture = SolidBitmap(320, 240, 0x00FF00); // the caller reuses its bitmap
    EXPECT_EQ(cell.Bitmap().size(), QSize(89, 67));

    const TBitmap small = SolidBitmap(60, 40, 0x0000FF);
    list->Thumb(1).SetPicture(&small);
    EXPECT_EQ(list->Thumb(1).Bitmap().size(), QSize(60, 40));
    list->SelectIndex(1, false);

    const QImage shot = list->viewport()->grab().toImage();
    const QPoint c0 = Pos(0), c1 = Pos(1);
    EXPECT_EQ(shot.pixel(c0 + QPoint(5, 16)), 0xFFFF0000u) << "320 x 240 drawn at (5, 16)";
    EXPECT_EQ(shot.pixel(c0 + QPoint(93, 82)), 0xFFFF0000u);
    EXPECT_EQ(shot.pixel(c0 + QPoint(5, 15)), 0xFFFFFFFFu) << "unselected: the list's colour";
    EXPECT_EQ(shot.pixel(c1 + QPoint(19, 29)), 0xFF0000FFu) << "60 x 40 at its own size at (19, 29)";
    EXPECT_EQ(shot.pixel(c1 + QPoint(78, 68)), 0xFF0000FFu);
    EXPECT_EQ(shot.pixel(c1 + QPoint(18, 29)), 0xFF000080u) << "selected: navy fill";
    EXPECT_EQ(shot.pixel(c1 + QPoint(0, 0)), 0xFF000000u) << "black outline";
    EXPECT_EQ(shot.pixel(c1 + QPoint(98, 98)), 0xFF000000u);
    EXPECT_EQ(shot.pixel(c1 + QPoint(99, 99)), 0xFFFFFFFFu) << "right and bottom edges exclusive";

    list->Thumb(1).SetPicture(nullptr);
    EXPECT_TRUE(list->Thumb(1).Bitmap().isNull());
}

TEST_F(ThumbListTest, NeverSmallerThanOneCellWithItsMargins)
{
    // Widened back by what the client area lacks, scroll bars included (they may go
    // away afterwards and leave a little more room).
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int cells : {1, 8}) {
        SCOPED_TRACE(cells);
        Add(cells);
        list->resize(50, 60);
        QCoreApplication::processEvents();
        EXPECT_GE(list->ClientWidth(), 108);
        EXPECT_GE(list->ClientHeight(), 108);
        EXPECT_LE(list->width(), 108 + bar);
        EXPECT_LE(list->height(), 108 + bar);

        list->resize(300, 215); // wider again: arranged anew
        QCoreApplication::processEvents();
        EXPECT_EQ(list->ColCount(), 2);
        if (list->Count() > 2) {
            EXPECT_EQ(Pos(2), QPoint(4, 108));
        }
    }
}

TEST_F(ThumbListTest, PaintsAndHitTestsOnlyTheCellsInView)
{
    Add(10000);
    list->viewport()->grab();
    EXPECT_LE(list->LastPaintedCount(), 12);
    EXPECT_GE(list->LastPaintedCount(), 8);

    list->SelectIndex(9999, false);
    EXPECT_EQ(list->VertScrollPosition(), list->verticalScrollBar()->maximum());
    list->viewport()->grab();
    EXPECT_LE(list->LastPaintedCount(), 12);
    TThumb* hit = list->ThumbAt(Centre(9998));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Index(), 9998);
}

} // namespace
