// The maker's window offscreen: photos added from outside arrive through the worker,
// Del and Ctrl+Z on the grid, a save that marks the album saved, and a video export
// that leaves the album as it was and, stopped by closing, leaves no file.
#include <gtest/gtest.h>

#include <filesystem>

#include <QFileInfo>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include "../album/AlbumTestUtil.h"
#include "../album/ToolRun.h"
#include "AlbumReader.h"
#include "MakerWindow.h"
#include "TransitionPreview.h"

namespace {

void ServeUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// p0.jpg, p1.jpg and p2.jpg in dir, each a colour of its own.
QStringList ThreePhotos(const TTempDir& dir)
{
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        const std::string path = dir / ("p" + std::to_string(i) + ".jpg");
        WriteBytes(path, SolidJpeg(0x203040u * uint32_t(i + 1)));
        photos.append(QString::fromStdString(path));
    }
    return photos;
}

TEST(MakerWindow, DelRemovesTheSelectionAndUndoBringsItBack)
{
    TTempDir dir;
    const QStringList photos = ThreePhotos(dir);
    WriteBytes(dir / "x.png", {0x89, 'P', 'N', 'G'});
    QApplication::setOrganizationName("Quillane");
    QApplication::setApplicationName("quillane-maker-test");

    TMakerWindow window;
    window.show();
    window.AddPhotos(photos);
    TMakerDocument* doc = window.Document();
    ServeUntil([&] { return doc->rowCount() == 3; });
    EXPECT_TRUE(window.isWindowModified());

    auto* grid = window.findChild<QListView*>();
    ASSERT_TRUE(grid);
    grid->setFocus();
    grid->setCurrentIndex(doc->index(1));
    grid->selectionModel()->select(doc->index(1), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(doc->rowCount(), 2);
    EXPECT_EQ(doc->Photos()[1].Path, photos[2]);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(doc->rowCount(), 3);
    EXPECT_EQ(doc->Photos()[1].Path, photos[1]);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc->rowCount(), 2);

    // Saved through the window, with the player built beside this test.
    TMakerSettings s = doc->Settings();
    s.Title = "T";
    doc->SetSettings(s);
    bool saved = false;
    window.SaveTo(QString::fromStdString(dir / "album"), [&] { saved = true; });
    ServeUntil([&] { return !window.Saving(); });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(doc->Modified());
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(doc->FileName(), QString::fromStdString(dir / "album"));
    const TAlbumContents album = ReadAlbum(TAlbumFile(dir / "album"));
    ASSERT_EQ(album.Photos.size(), 2u);
    EXPECT_EQ(album.TitleBytes, "T");
}

// Answers the next message box with `button` once it is up (from inside its own loop).
void AnswerNextBox(QMessageBox::StandardButton button, QString* text)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return AnswerNextBox(button, text);
        *text = box->text();
        box->button(button)->click();
    });
}

// The time field follows the selection: what is typed goes to every selected photo as
// one step, another photo shows its own time, and undo brings the field back too.
TEST(MakerWindow, TheSelectedPhotosTimeIsSetAndUndone)
{
    TTempDir dir;
    const QStringList photos = ThreePhotos(dir);
    QApplication::setOrganizationName("Quillane");
    QApplication::setApplicationName("quillane-maker-test");
    TMakerWindow window;
    window.show();
    window.AddPhotos(photos);
    TMakerDocument* doc = window.Document();
    ServeUntil([&] { return doc->rowCount() == 3; });
    auto* grid = window.findChild<QListView*>();
    QDoubleSpinBox* field = nullptr;
    for (QDoubleSpinBox* box : window.findChildren<QDoubleSpinBox*>())
        if (box->accessibleName() == "Selected photos' time")
            field = box;
    ASSERT_TRUE(grid && field);
    auto holds = [&] {
        std::vector<uint32_t> v;
        for (const TMakerPhoto& p : doc->Photos())
            v.push_back(p.Show.HoldMs);
        return v;
    };
    auto select = [&](std::initializer_list<int> rows) {
        grid->selectionModel()->clearSelection();
        for (const int row : rows)
            grid->selectionModel()->select(doc->index(row), QItemSelectionModel::Select);
    };

    select({0, 2});
    ASSERT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), "As the interval");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "2.5");
    EXPECT_EQ(holds(), (std::vector<uint32_t>{2500, 0, 2500}));
    select({1});
    EXPECT_EQ(field->value(), 0.0);
    select({2});
    EXPECT_DOUBLE_EQ(field->value(), 2.5);
    select({});
    EXPECT_FALSE(field->isEnabled());
    select({2});
    doc->UndoStack()->undo(); // "2", "2.", "2.5" were one step
    EXPECT_EQ(holds(), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(field->value(), 0.0);
}

TEST(MakerWindow, ClosingWithUnsavedChangesAsks)
{
    TTempDir dir;
    WriteBytes(dir / "p.jpg", SolidJpeg(0x336699u));
    TMakerWindow window;
    window.show();
    window.AddPhotos({QString::fromStdString(dir / "p.jpg")});
    ServeUntil([&] { return window.Document()->rowCount() == 1; });

    QString asked;
    AnswerNextBox(QMessageBox::Cancel, &asked);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(asked.contains("not saved"));
    EXPECT_TRUE(window.isVisible());

    asked.clear();
    AnswerNextBox(QMessageBox::Discard, &asked);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(asked.isEmpty());

    // Nothing to lose: no question.
    TMakerWindow empty;
    empty.show();
    EXPECT_TRUE(empty.close());
}

// Two 64 x 48 photos in a window, `interval` seconds apart.
std::unique_ptr<TMakerWindow> WindowWithTwoPhotos(const TTempDir& dir, double interval)
{
    QStringList photos;
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir / ("p" + std::to_string(i) + ".jpg");
        WriteBytes(path, SolidJpeg(0x405060u * uint32_t(i + 1), 64, 48));
        photos.append(QString::fromStdString(path));
    }
    auto window = std::make_unique<TMakerWindow>();
    window->show();
    window->AddPhotos(photos);
    TMakerDocument* doc = window->Document();
    ServeUntil([&] { return doc->rowCount() == 2; });
    TMakerSettings s = doc->Settings();
    s.IntervalMs = int(interval * 1000);
    s.Effects = {1};
    doc->SetSettings(s);
    return window;
}

size_t FilesIn(const TTempDir& dir)
{
    return size_t(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

TEST(MakerWindow, ExportsTheAlbumAsAVideo)
{
    TTempDir dir;
    auto window = WindowWithTwoPhotos(dir, 0.1);
    const QString path = QString::fromStdString(dir / "show.mkv");
    bool exported = false;
    window->ExportVideoTo(path, [&] { exported = true; });
    ServeUntil([&] { return !window->Saving(); });
    ASSERT_TRUE(exported);
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(FilesIn(dir), 3u); // the photos and the video, nothing temporary
    // The album itself is not saved by exporting a video of it.
    EXPECT_TRUE(window->Document()->Modified());
    EXPECT_TRUE(window->Document()->FileName().isEmpty());
}

// Starts exporting a long show (over three thousand frames: far more than are drawn
// before a test is done) and returns once the export itself runs.
void StartLongExport(TMakerWindow& window, const QString& path)
{
    window.ExportVideoTo(path);
    const QList<QProgressBar*> bars = window.findChildren<QProgressBar*>();
    // The save bar is the one whose text becomes the export's once the album is made.
    ServeUntil([&] {
        for (QProgressBar* b : bars)
            if (b->isVisible() && b->format().contains("video"))
                return true;
        return false;
    });
}

TEST(MakerWindow, ClosingDuringAVideoExportStopsItAndLeavesNoFile)
{
    TTempDir dir;
    auto window = WindowWithTwoPhotos(dir, 65.5);
    const QString path = QString::fromStdString(dir / "show.mkv");
    StartLongExport(*window, path);
    EXPECT_TRUE(window->Saving());
    window.reset(); // cancels the export and joins its worker
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(FilesIn(dir), 2u);
}

// The export draws on its worker from a generator of its own, the preview from its
// engine's: the preview goes on drawing while a video is made.
TEST(TransitionPreview, DrawsDuringAVideoExport)
{
    TTempDir dir;
    auto window = WindowWithTwoPhotos(dir, 65.5);
    StartLongExport(*window, QString::fromStdString(dir / "show.mkv"));
    ASSERT_TRUE(window->Saving());
    auto* preview = window->findChild<TTransitionPreview*>();
    ASSERT_TRUE(preview);
    preview->SetTransition(0); // the outgoing picture alone
    const QImage outgoing = preview->grab().toImage();
    preview->SetTransition(35); // its first frame at once: a dissolve, random pixels in
    EXPECT_NE(preview->grab().toImage(), outgoing);
    ASSERT_TRUE(window->Saving());
    window.reset();
}

// A write past the file size limit (ulimit -f) fails like one to a full disk instead of
// ending the maker by SIGXFSZ, its window and the work in it gone. Its help text, written
// to a file under a limit of no bytes at all, is such a write, and made before any
// window.
TEST(MakerProcess, AWritePastTheFileSizeLimitDoesNotEndIt)
{
    TTempDir dir;
    const TBoundedResult r = RunProgramWithin(QUILLANE_MAKER, {QUILLANE_MAKER, "--help"}, dir.Path(), 60,
                                              {{RLIMIT_FSIZE, 0}});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << "ended by a signal, or failed: " << r.err;
}

} // namespace
