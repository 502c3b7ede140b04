// The maker's show settings in its window, offscreen: the selected photos' fields with
// mixed values, the Start and End frames dragged on the large view, the motion played
// there, and the preview of the show against the album tool's frame of the same instant.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>

#include "../album/AlbumTestUtil.h"
#include "../album/ToolRun.h"
#include "../support/PatternBitmap.h"
#include "MakerDocument.h"
#include "MakerWindow.h"
#include "MotionEditor.h"
#include "ShowPreview.h"
#include "WindowTestUtil.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Photos of w x h with a texture each, so that any move shows.
QStringList Photos(const TTempDir& dir, int count, int32_t w, int32_t h)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir / ("p" + std::to_string(i) + ".jpg");
        WriteBytes(path, testjpeg::Encode(PatternBitmap(w, h, uint32_t(i + 1)), testjpeg::TKind::Rgb, 95, false));
        paths.append(Q(path));
    }
    return paths;
}

void Mouse(QWidget* w, QEvent::Type type, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPointF from, QPointF to)
{
    Mouse(w, QEvent::MouseButtonPress, from);
    Mouse(w, QEvent::MouseMove, (from + to) / 2);
    Mouse(w, QEvent::MouseMove, to);
    Mouse(w, QEvent::MouseButtonRelease, to);
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

} // namespace

// With nothing selected the fields show their defaults. Two photos selected with
// different settings show "Mixed" (the time, the motion, the
// text band); one choice then sets both in one step, and undo brings both back.
TEST(ShowSettingsPanel, MixedValuesReadMixedAndOneChoiceSetsAll)
{
    TTempDir dir;
    TMakerWindow window;
    window.show();
    TMakerDocument* doc = window.Document();
    doc->AddPhotos(Photos(dir, 3, 24, 16));
    doc->SetPhotoHold({0}, 1500);
    doc->SetPhotoMotionKind({2}, TMotionKind::Auto);
    doc->SetPhotoCaptionPlace({2}, TCaptionPlace::Top);
    auto* grid = window.findChild<QListView*>();
    auto* hold = Named<QDoubleSpinBox>(window, "Selected photos' time");
    auto* motion = Named<QComboBox>(window, "Selected photos' motion");
    auto* place = Named<QComboBox>(window, "Selected photos' caption place");
    auto* size = Named<QSpinBox>(window, "Selected photos' caption size");
    ASSERT_TRUE(grid && hold && motion && place && size);
    auto select = [&](std::initializer_list<int> rows) {
        grid->selectionModel()->clearSelection();
        for (const int row : rows)
            grid->selectionModel()->select(doc->index(row), QItemSelectionModel::Select);
    };

    // Nothing selected: the fields are off and show the defaults, never "Mixed".
    select({});
    for (QComboBox* box : window.findChildren<QComboBox*>())
        if (box->accessibleName().startsWith("Selected photos'"))
            EXPECT_NE(box->currentIndex(), -1) << box->accessibleName().toStdString();
    EXPECT_FALSE(hold->isEnabled());
    EXPECT_EQ(hold->text(), "As the interval");

    select({0, 2});
    EXPECT_EQ(hold->text(), "Mixed");
    EXPECT_EQ(motion->currentIndex(), -1);
    EXPECT_EQ(place->currentIndex(), -1);
    EXPECT_EQ(size->value(), 5); // both at the default 5 %
    select({1});
    EXPECT_EQ(hold->text(), "As the interval");
    EXPECT_EQ(motion->currentData().toInt(), int(TMotionKind::None));

    select({0, 2});
    const int steps = doc->UndoStack()->index();
    const int custom = motion->findData(int(TMotionKind::Custom));
    motion->setCurrentIndex(custom);
    emit motion->activated(custom);
    EXPECT_EQ(doc->UndoStack()->index(), steps + 1);
    EXPECT_EQ(doc->Photos()[0].Show.Motion.Kind, TMotionKind::Custom);
    EXPECT_EQ(doc->Photos()[2].Show.Motion.Kind, TMotionKind::Custom);
    EXPECT_EQ(doc->Photos()[1].Show.Motion.Kind, TMotionKind::None);
    doc->UndoStack()->undo();
    EXPECT_EQ(motion->currentIndex(), -1);
    EXPECT_EQ(doc->Photos()[0].Show.Motion.Kind, TMotionKind::None);
    EXPECT_EQ(doc->Photos()[2].Show.Motion.Kind, TMotionKind::Auto);

    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "12");
    EXPECT_EQ(doc->Photos()[0].Show.Caption.SizePermille, 120);
    EXPECT_EQ(doc->Photos()[2].Show.Caption.SizePermille, 120);
    EXPECT_EQ(doc->Photos()[1].Show.Caption.SizePermille, DefaultCaptionPermille);
}

// Frames dragged anywhere, even far past the photo, stay inside it and in the screen's
// proportions (16:9 here, on a 4:3 photo), each drop one step. Worked by hand for the
// 64 x 48 photo: End starts as [4, 8, 57, 32] (its 44 x 32 middle widened to 16:9).
TEST(MotionEditor, DraggedFramesStayInsideThePhotoAtTheScreensProportions)
{
    struct TCase {
        const char* name;
        TMotionEditor::TFrame frame;
        int corner; // -1: the inside; 0 top left, 1 top right, 2 bottom right, 3 bottom left
        QPointF by; // in the view's pixels
        std::function<void(const TShowRect&)> check;
    };
    const TCase cases[] = {
        {"moved far down and right", TMotionEditor::fEnd, -1, {1000, 1000},
         [](const TShowRect& r) { EXPECT_EQ(r.X + r.W, 64u); EXPECT_EQ(r.Y + r.H, 48u); EXPECT_EQ(r.W, 57u); }},
        {"moved far up and left", TMotionEditor::fEnd, -1, {-1000, -1000},
         [](const TShowRect& r) { EXPECT_EQ(r.X, 0u); EXPECT_EQ(r.Y, 0u); EXPECT_EQ(r.W, 57u); }},
        {"sized far past the photo", TMotionEditor::fEnd, 2, {1000, 1000},
         [](const TShowRect& r) { EXPECT_EQ(r.W, 60u); EXPECT_EQ(r.H, 34u); EXPECT_EQ(r.X, 4u); }},
        {"sized to nothing", TMotionEditor::fEnd, 0, {1000, 1000},
         [](const TShowRect& r) { EXPECT_LE(r.W, 7u); EXPECT_GE(r.W, 6u); }},
        {"the whole photo's frame sized to its middle", TMotionEditor::fStart, 2, {-200, -150},
         [](const TShowRect& r) { EXPECT_EQ(r.X, 0u); EXPECT_EQ(r.Y, 0u); EXPECT_EQ(r.W, 43u); EXPECT_EQ(r.H, 24u); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        TMakerDocument doc;
        doc.AddPhotos(Photos(dir, 1, 64, 48));
        doc.SetPhotoMotionKind({0}, TMotionKind::Custom);
        QWidget view;
        view.resize(400, 300); // the photo fills it: 6.25 view pixels a photo pixel
        TMotionEditor editor(&doc, &view);
        editor.SetScreen({1920, 1080});
        editor.SetPhoto(0, doc.UprightSize(0));
        view.show();
        const TPhotoMotion before = doc.Photos()[0].Show.Motion;
        const QRectF frame = editor.FrameArea(c.frame).intersected(editor.PhotoArea());
        ASSERT_FALSE(frame.isEmpty());
        const QPointF grips[4] = {frame.topLeft(), frame.topRight(), frame.bottomRight() - QPointF(1, 1),
                                  frame.bottomLeft()};
        const QPointF from = c.corner < 0 ? frame.center() : grips[c.corner];
        const int steps = doc.UndoStack()->index();
        Drag(&editor, from, from + c.by);

        EXPECT_EQ(doc.UndoStack()->index(), steps + 1);
        const TPhotoMotion after = doc.Photos()[0].Show.Motion;
        const TShowRect& moved = c.frame == TMotionEditor::fStart ? after.From : after.To;
        c.check(moved);
        for (const TShowRect& r : {after.From, after.To}) {
            EXPECT_LE(r.X + r.W, 64u);
            EXPECT_LE(r.Y + r.H, 48u);
        }
        // 16:9 within the whole pixels' rounding: |9 W - 16 H| <= (9 + 16) / 2.
        EXPECT_LE(std::abs(9 * int(moved.W) - 16 * int(moved.H)), 13) << moved.W << " x " << moved.H;
        doc.UndoStack()->undo();
        EXPECT_EQ(doc.Photos()[0].Show.Motion, before);
    }
}

// Play shows the photo's motion from Start to End: a photo red on the left, blue on the
// right, moving from its left half to its right half, is red at first and blue at the
// end; another photo stops it.
TEST(MotionEditor, PlayGoesFromStartToEnd)
{
    TTempDir dir;
    TBitmap halves;
    halves.SetSize(64, 36);
    for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 64; ++x)
            halves.Scanline(y)[x] = x < 32 ? 0xFFE00000u : 0xFF0000E0u;
    WriteBytes(dir / "halves.jpg", testjpeg::Encode(halves, testjpeg::TKind::Rgb, 95, false));
    TMakerDocument doc;
    doc.AddPhotos({Q(dir / "halves.jpg")});
    doc.AddPhotos(Photos(dir, 1, 64, 36));
    ASSERT_EQ(doc.rowCount(), 2);
    doc.SetPhotoMotionRects(0, {2, 2, 24, 14}, {38, 20, 24, 14});
    QWidget view;
    view.resize(320, 180);
    TMotionEditor editor(&doc, &view);
    editor.SetScreen({1920, 1080});
    editor.SetPhoto(0, doc.UprightSize(0));
    view.show();

    auto share = [](const QImage& frame, bool red) {
        int count = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                count += red ? c.red() > 150 && c.blue() < 100 : c.blue() > 150 && c.red() < 100;
            }
        return double(count) / (frame.width() * frame.height());
    };
    const QImage first = editor.PlayFrameAt(0);
    ASSERT_EQ(first.size(), QSize(320, 180));
    EXPECT_GT(share(first, true), 0.95);
    EXPECT_GT(share(editor.PlayFrameAt(1e9), false), 0.95); // past the end: End

    editor.Play();
    EXPECT_TRUE(editor.Playing());
    editor.SetPhoto(1, doc.UprightSize(1));
    EXPECT_FALSE(editor.Playing());
}

// The preview draws what `quillane-album frame --at` writes for the same album, size and
// seed, pixel for pixel: photos moving by themselves and by their frames, captions,
// transitions chosen at random, at instants in holds and in transitions.
TEST(ShowPreview, FramesEqualTheAlbumToolsFrameAtTheSameInstant)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(4096));
    TMakerDocument doc;
    doc.AddPhotos(Photos(dir, 3, 96, 64));
    TMakerSettings s = doc.Settings();
    s.IntervalMs = 1000; // transitions are then half the show
    s.EffectOrder = poRandom;
    doc.SetSettings(s);
    doc.SetPhotoMotionKind({0}, TMotionKind::Auto);
    doc.SetPhotoMotionRects(1, {0, 0, 48, 27}, {40, 30, 56, 32});
    doc.SetPhotoEasing({1}, TEasing::EaseInOut);
    doc.SetPhotoCaption({1, 2}, "Grandma's garden");
    doc.SetPhotoCaptionPlace({2}, TCaptionPlace::Top);
    doc.SetPhotoCaptionSize({2}, 150);
    const std::string album = dir / "album";
    CreateAlbum(doc.Plan(dir / "player"), album);

    TShowPreview preview(Q(album), QSize(160, 90), 7, QString());
    ASSERT_GT(preview.DurationMs(), 3000);
    for (const int64_t ms : {int64_t(0), int64_t(500), int64_t(1020), int64_t(1500), preview.DurationMs() / 2,
                             preview.DurationMs() - 300, preview.DurationMs() - 1}) {
        SCOPED_TRACE(ms);
        const std::string png = dir / ("at-" + std::to_string(ms) + ".png");
        const TToolResult r = RunProgram(QUILLANE_ALBUM_TOOL,
                                         {"quillane-album", "frame", album, "--at", std::to_string(ms), "--size",
                                          "160x90", "--seed", "7", png},
                                         dir.Path());
        ASSERT_EQ(r.status, 0) << r.err;
        const QImage expected(Q(png));
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(Rgb(preview.FrameAt(double(ms))) == Rgb(expected));
    }
}
