// The maker's window offscreen: photos added from outside arrive through the worker,
// Del and Ctrl+Z on the grid, a save that marks the album saved, and a video export
// that leaves the album as it was and, stopped by closing, leaves no file. The grid
// scrolled by a drag held at its edge, and the keyboard's moves, cut and paste. Files
// dropped anywhere in the window.
#include <gtest/gtest.h>

#include <filesystem>

#include <QFileInfo>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QListWidget>
#include <QDialog>
#include <QRegularExpression>
#include <QSet>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include "../album/AlbumTestUtil.h"
#include "../album/BadPhotos.h"
#include "../album/ToolRun.h"
#include "AlbumReader.h"
#include "JpegDecoder.h"
#include "MakerWindow.h"
#include "PhotoGrid.h"
#include "TransitionPreview.h"
#include "WindowTestUtil.h"

namespace {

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
    ServeEventsUntil([&] { return doc->rowCount() == 3; });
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
    ServeEventsUntil([&] { return !window.Saving(); });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(doc->Modified());
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(doc->FileName(), QString::fromStdString(dir / "album"));
    const TAlbumContents album = ReadAlbum(TAlbumFile(dir / "album"));
    ASSERT_EQ(album.Photos.size(), 2u);
    EXPECT_EQ(album.TitleBytes, "T");
}

// Answers the next message box that has `button` with it once it is up (from inside
// its own loop).
void AnswerNextBox(QMessageBox::StandardButton button, QString* text)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->button(button))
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
    ServeEventsUntil([&] { return doc->rowCount() == 3; });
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

// After a save the window says where the album went, with a way to that folder and a
// note on sharing, and keeps saying it until the next edit (no timeout to miss it by).
TEST(MakerWindow, ASaveSaysWhereTheAlbumWentUntilTheNextEdit)
{
    TTempDir dir;
    WriteBytes(dir / "p.jpg", SolidJpeg(0x336699u));
    TMakerWindow window;
    window.show();
    window.AddPhotos({QString::fromStdString(dir / "p.jpg")});
    ServeEventsUntil([&] { return window.Document()->rowCount() == 1; });
    auto* showFolder = window.findChild<QPushButton*>("showFolder");
    auto* howToShare = window.findChild<QPushButton*>("howToShare");
    ASSERT_TRUE(showFolder && howToShare);
    EXPECT_FALSE(showFolder->isVisible());

    const QString album = QString::fromStdString(dir / "album");
    window.SaveTo(album);
    ServeEventsUntil([&] { return !window.Saving(); });
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(album)) << window.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(showFolder->isVisible());
    EXPECT_TRUE(howToShare->isVisible());

    TMakerSettings s = window.Document()->Settings();
    s.Title = "Later";
    window.Document()->SetSettings(s);
    EXPECT_FALSE(showFolder->isVisible());
    EXPECT_FALSE(howToShare->isVisible());
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
}

TEST(MakerWindow, ClosingWithUnsavedChangesAsks)
{
    TTempDir dir;
    WriteBytes(dir / "p.jpg", SolidJpeg(0x336699u));
    TMakerWindow window;
    window.show();
    window.AddPhotos({QString::fromStdString(dir / "p.jpg")});
    ServeEventsUntil([&] { return window.Document()->rowCount() == 1; });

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

// Each file refused is listed with what is wrong with it, in one dialog; a photo that
// does not decode whole stays out of the album, and the good one goes in with the
// thumbnail its check made.
TEST(MakerWindow, RefusedFilesAreListedEachWithWhatIsWrong)
{
    TTempDir dir;
    WriteBytes(dir / "good.jpg", SolidJpeg(0x336699u, 64, 48));
    const std::vector<TBadPhoto> bad = WriteBadPhotos(dir);
    const QString good = QString::fromStdString(dir / "good.jpg");
    QStringList paths = {good};
    for (const TBadPhoto& b : bad)
        paths.append(QString::fromStdString(dir / b.Name));
    TMakerWindow window;
    window.show();
    QString said;
    AnswerNextBox(QMessageBox::Ok, &said);
    window.AddPhotos(paths);
    ServeEventsUntil([&] { return !said.isEmpty(); });
    TMakerDocument* doc = window.Document();
    ASSERT_EQ(doc->rowCount(), 1);
    EXPECT_EQ(doc->Photos()[0].Path, good);
    EXPECT_EQ(doc->Thumbnail(good).size(), QSize(64, 48)); // small photos are not enlarged
    for (const TBadPhoto& b : bad)
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(QString::fromStdString(dir / b.Name)) + ": " +
                                  QString::fromStdString(b.Reason)))
            << b.Name << " in: " << said.toStdString();
}

// The Open dialog at first shows albums, which have no extension, beside photos.
TEST(MakerWindow, OpenShowsAlbumsAndPhotosAtFirst)
{
    TMakerWindow window;
    window.show();
    QAction* open = nullptr;
    for (QAction* a : window.findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_O))
            open = a;
    ASSERT_TRUE(open);
    QStringList patterns;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        const QString filter = dialog->selectedNameFilter();
        patterns = filter.mid(filter.indexOf('(') + 1).chopped(1).split(' ');
        dialog->reject();
    });
    open->trigger();
    for (const char* name : {"holiday", "IMG_0001.jpg", "scan.JPEG"})
        EXPECT_TRUE(QDir::match(patterns, name)) << name << " under " << patterns.join(' ').toStdString();
}

// Two 64 x 48 photos in a window, `interval` seconds apart.
std::unique_ptr<TMakerWindow> WindowWithTwoPhotos(const TTempDir& dir, double interval, int width = 64,
                                                  int height = 48)
{
    QStringList photos;
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir / ("p" + std::to_string(i) + ".jpg");
        WriteBytes(path, SolidJpeg(0x405060u * uint32_t(i + 1), width, height));
        photos.append(QString::fromStdString(path));
    }
    auto window = std::make_unique<TMakerWindow>();
    window->show();
    window->AddPhotos(photos);
    TMakerDocument* doc = window->Document();
    ServeEventsUntil([&] { return doc->rowCount() == 2; });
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
    ServeEventsUntil([&] { return !window->Saving(); });
    ASSERT_TRUE(exported);
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(FilesIn(dir), 3u); // the photos and the video, nothing temporary
    // The album itself is not saved by exporting a video of it.
    EXPECT_TRUE(window->Document()->Modified());
    EXPECT_TRUE(window->Document()->FileName().isEmpty());
}

// The page for browsers and phones: written from the album as it stands, at its photo
// size, by the menu's command; closing the window while it is made leaves no file.
TEST(MakerWindow, ExportsTheAlbumAsAWebPage)
{
    TTempDir dir;
    auto window = WindowWithTwoPhotos(dir, 0.1, 400, 300);
    TMakerSettings s = window->Document()->Settings();
    s.PhotoSize = {200, 150};
    window->Document()->SetSettings(s);
    QAction* menu = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "Export for browsers and phones…")
            menu = a;
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isEnabled());

    const QString path = QString::fromStdString(dir / "show.html");
    bool exported = false;
    window->ExportWebPageTo(path, [&] { exported = true; });
    ServeEventsUntil([&] { return !window->Saving(); });
    ASSERT_TRUE(exported);
    const std::vector<uint8_t> page = ReadBytes(dir / "show.html");
    const std::string text(page.begin(), page.end());
    EXPECT_TRUE(text.starts_with("<!DOCTYPE html>"));
    // Each photo scaled into the album's photo size.
    for (const char* id : {"id=\"photo-0\">", "id=\"photo-1\">"}) {
        const size_t from = text.find(id) + std::strlen(id);
        ASSERT_NE(from, std::string::npos + std::strlen(id)) << id;
        const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(text.substr(from, text.find('<', from) - from)));
        const TJpegSize size = ReadJpegSize(reinterpret_cast<const uint8_t*>(jpeg.data()), size_t(jpeg.size()));
        EXPECT_EQ(size.Width, 200) << id;
        EXPECT_EQ(size.Height, 150) << id;
    }
    EXPECT_EQ(FilesIn(dir), 3u); // the photos and the page, nothing temporary
    EXPECT_TRUE(window->Document()->Modified());

    const QString cancelled = QString::fromStdString(dir / "cancelled.html");
    window->ExportWebPageTo(cancelled);
    EXPECT_TRUE(window->Saving());
    window.reset(); // cancels the export and joins its worker
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_EQ(FilesIn(dir), 3u);
}

// Starts exporting a long show (over three thousand frames: far more than are drawn
// before a test is done) and returns once the export itself runs.
// Two full-HD photos held 65.5 s each: the video's frames are full HD, so its export
// takes seconds (3 s on an idle machine) against the milliseconds a test needs while it
// runs; with small photos it was over in 40 ms, and a loaded machine could end it
// before the test had looked.
std::unique_ptr<TMakerWindow> WindowForALongExport(const TTempDir& dir)
{
    return WindowWithTwoPhotos(dir, 65.5, 1920, 1080);
}

void StartLongExport(TMakerWindow& window, const QString& path)
{
    window.ExportVideoTo(path);
    const QList<QProgressBar*> bars = window.findChildren<QProgressBar*>();
    // The save bar is the one whose text becomes the export's once the album is made.
    ServeEventsUntil([&] {
        for (QProgressBar* b : bars)
            if (b->isVisible() && b->format().contains("video"))
                return true;
        return false;
    });
}

TEST(MakerWindow, ClosingDuringAVideoExportStopsItAndLeavesNoFile)
{
    TTempDir dir;
    auto window = WindowForALongExport(dir);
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
    auto window = WindowForALongExport(dir);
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

// `count` small photos named "00", "01", ... in `dir`.
QStringList NumberedPhotos(const TTempDir& dir, int count)
{
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir / QString::asprintf("%02d", i).toStdString();
        WriteBytes(path, SolidJpeg(0x102030u * uint32_t(i + 1)));
        photos.append(QString::fromStdString(path));
    }
    return photos;
}

// A shown window holding `count` numbered photos, its grid focused.
std::unique_ptr<TMakerWindow> WindowWithNumberedPhotos(const TTempDir& dir, int count)
{
    auto window = std::make_unique<TMakerWindow>();
    window->show();
    window->AddPhotos(NumberedPhotos(dir, count));
    ServeEventsUntil([&] { return window->Document()->rowCount() == count; });
    window->findChild<TPhotoGrid*>()->setFocus();
    return window;
}

QStringList Names(const TMakerDocument& doc)
{
    QStringList names;
    for (const TMakerPhoto& p : doc.Photos())
        names.append(QFileInfo(p.Path).fileName());
    return names;
}

// A photo dragged to the top or bottom edge of a long grid and held there: the grid
// scrolls all the way, the faster the nearer the edge, and the drop lands there.
TEST(PhotoGrid, ADragHeldAtAnEdgeScrollsToTheFarEndAndDropsThere)
{
    struct TCase {
        int dragged;
        bool toTop;
    };
    for (const TCase c : {TCase{39, true}, TCase{0, false}}) {
        TTempDir dir;
        TMakerDocument doc;
        doc.AddPhotos(NumberedPhotos(dir, 40));
        TPhotoGrid grid;
        grid.setModel(&doc);
        grid.setIconSize(TMakerDocument::ThumbnailBox());
        grid.setGridSize(TMakerDocument::CellSize());
        grid.resize(440, 360);
        grid.show();
        static_cast<QAbstractItemView&>(grid).doItemsLayout();
        QScrollBar* bar = grid.verticalScrollBar();
        ASSERT_GT(bar->maximum(), 4 * TMakerDocument::CellSize().height()) << "a grid many rows taller than its view";
        bar->setValue(c.toTop ? bar->maximum() : 0);
        QWidget* view = grid.viewport();
        const int h = view->height();

        std::unique_ptr<QMimeData> data(doc.mimeData({doc.index(c.dragged)}));
        auto send = [&](QEvent::Type type, int y) {
            QDragMoveEvent e(QPoint(60, y), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {}, type);
            QCoreApplication::sendEvent(view, &e);
        };
        send(QEvent::DragEnter, h / 2);
        EXPECT_FALSE(grid.AutoScrollStep()) << "held mid-way: no scrolling";
        // One step just inside the zone, then one at the very edge: that one goes further.
        send(QEvent::DragMove, c.toTop ? TPhotoGrid::EdgeZone - 1 : h - TPhotoGrid::EdgeZone);
        int before = bar->value();
        ASSERT_TRUE(grid.AutoScrollStep());
        const int slow = std::abs(bar->value() - before);
        const int edge = c.toTop ? 1 : h - 2;
        send(QEvent::DragMove, edge);
        before = bar->value();
        ASSERT_TRUE(grid.AutoScrollStep());
        EXPECT_GT(std::abs(bar->value() - before), 4 * slow);
        int steps = 0;
        while (grid.AutoScrollStep())
            ASSERT_LT(++steps, 10000) << "the scrolling never ends";
        EXPECT_EQ(bar->value(), c.toTop ? 0 : bar->maximum());

        const QModelIndex target = grid.indexAt(QPoint(60, edge));
        ASSERT_TRUE(target.isValid());
        const QString targetName = Names(doc)[target.row()];
        QDropEvent drop(QPoint(60, edge), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &drop);
        // Before the photo it was dropped on.
        const QStringList names = Names(doc);
        const QString dragged = QString::asprintf("%02d", c.dragged);
        EXPECT_EQ(names.indexOf(dragged) + 1, names.indexOf(targetName)) << names.join(' ').toStdString();
        EXPECT_EQ(c.toTop, names.indexOf(dragged) == 0);
        EXPECT_EQ(names.size(), 40);
    }
}

// Ctrl with the arrows, Home and End moves the selected photos, each move one step
// that Ctrl+Z takes back; the moved photos stay selected.
TEST(MakerWindow, KeyboardMovesTakeTheSelectionAlong)
{
    TTempDir dir;
    auto window = WindowWithNumberedPhotos(dir, 12);
    TMakerDocument* doc = window->Document();
    auto* grid = window->findChild<TPhotoGrid*>();
    QCoreApplication::processEvents();
    // Where the grid shows the photo above row 7, read off the screen.
    const QRect cell = grid->visualRect(doc->index(7));
    const int above = grid->indexAt(cell.center() - QPoint(0, TMakerDocument::CellSize().height())).row();
    ASSERT_GE(above, 0);
    ASSERT_LT(above, 7);
    const int below = grid->indexAt(grid->visualRect(doc->index(1)).center() +
                                    QPoint(0, TMakerDocument::CellSize().height())).row();
    ASSERT_GT(below, 1);

    struct TCase {
        QList<int> selected;
        Qt::Key key;
        int first; // where the first selected photo lands
    };
    const std::vector<TCase> cases = {
        {{7}, Qt::Key_Home, 0},     {{2, 5}, Qt::Key_End, 10}, {{4}, Qt::Key_Left, 3},
        {{4}, Qt::Key_Right, 5},    {{7}, Qt::Key_Up, above},  {{1}, Qt::Key_Down, below},
        {{0, 1}, Qt::Key_Left, 0}, // already first: nothing
    };
    const QStringList original = Names(*doc);
    for (const TCase& c : cases) {
        QItemSelection selection;
        for (int r : c.selected)
            selection.select(doc->index(r), doc->index(r));
        grid->selectionModel()->setCurrentIndex(doc->index(c.selected.front()), QItemSelectionModel::NoUpdate);
        grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        const int steps = doc->UndoStack()->index();
        QTest::keyClick(grid, c.key, Qt::ControlModifier);
        const QStringList names = Names(*doc);
        for (qsizetype i = 0; i < c.selected.size(); ++i)
            EXPECT_EQ(names.indexOf(original[c.selected[i]]), c.first + i) << "key " << c.key;
        QList<int> nowSelected;
        for (const QModelIndex& i : grid->selectionModel()->selectedIndexes())
            nowSelected.append(i.row());
        std::sort(nowSelected.begin(), nowSelected.end());
        QList<int> expected;
        for (qsizetype i = 0; i < c.selected.size(); ++i)
            expected.append(c.first + int(i));
        EXPECT_EQ(nowSelected, expected) << "key " << c.key;
        if (names != original) {
            EXPECT_EQ(doc->UndoStack()->index(), steps + 1);
            QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        }
        EXPECT_EQ(Names(*doc), original);
    }
}

// Ctrl+X takes the selected photos out, Ctrl+V puts them before the current photo;
// each is a step of its own.
TEST(MakerWindow, CutPhotosArePastedBeforeTheCurrentOne)
{
    TTempDir dir;
    auto window = WindowWithNumberedPhotos(dir, 5);
    TMakerDocument* doc = window->Document();
    auto* grid = window->findChild<TPhotoGrid*>();
    QItemSelection selection(doc->index(2), doc->index(3));
    grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Names(*doc), (QStringList{"00", "01", "04"}));
    grid->setCurrentIndex(doc->index(0));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Names(*doc), (QStringList{"02", "03", "00", "01", "04"}));
    // Pasted once: a second Ctrl+V adds nothing more of them.
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->rowCount(), 5);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(*doc), (QStringList{"00", "01", "04"}));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(*doc), (QStringList{"00", "01", "02", "03", "04"}));
}

// Drops files at `at` (in the window) as a file manager's drag does, through the
// window's own delivery to whatever widget is there; whether the window took them.
bool DropFiles(TMakerWindow& window, QPoint at, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    data.setText(paths.join('\n')); // as file managers offer it, for text fields
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.windowHandle(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.windowHandle(), &drop);
    return drop.isAccepted();
}

// Photos dropped on the hint in the empty grid, or on a text field, are added (and
// the field keeps its text); an album dropped there is opened.
TEST(MakerWindow, FilesDroppedAnywhereAreAddedAndAnAlbumOpens)
{
    TTempDir dir;
    const QStringList photos = NumberedPhotos(dir, 3);
    const QString album = QString::fromStdString(dir / "album");
    {
        TMakerWindow maker;
        maker.show();
        maker.AddPhotos(photos.mid(0, 2));
        ServeEventsUntil([&] { return maker.Document()->rowCount() == 2; });
        maker.SaveTo(album);
        ServeEventsUntil([&] { return !maker.Saving(); });
        ASSERT_FALSE(maker.Document()->Modified());
    }

    TMakerWindow window;
    window.show();
    TMakerDocument* doc = window.Document();
    QLabel* hint = nullptr;
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->text().contains("drop them here"))
            hint = l;
    ASSERT_TRUE(hint);
    auto* title = window.findChild<QLineEdit*>();
    ASSERT_TRUE(title);
    auto centre = [&](QWidget* w) { return w->mapTo(&window, w->rect().center()); };

    ASSERT_TRUE(DropFiles(window, centre(hint), {photos[0]})) << "the hint refused the drop";
    ServeEventsUntil([&] { return doc->rowCount() == 1; });
    ASSERT_TRUE(DropFiles(window, centre(title), {photos[1], photos[2]}));
    ServeEventsUntil([&] { return doc->rowCount() == 3; });
    EXPECT_EQ(Names(*doc), (QStringList{"00", "01", "02"}));
    EXPECT_TRUE(title->text().isEmpty()) << title->text().toStdString();

    QString asked;
    AnswerNextBox(QMessageBox::Discard, &asked);
    ASSERT_TRUE(DropFiles(window, centre(hint), {album}));
    EXPECT_FALSE(asked.isEmpty()) << "unsaved changes are asked about first";
    EXPECT_EQ(doc->FileName(), album);
    EXPECT_EQ(doc->rowCount(), 2);
}

// An empty album greets in the middle of the grid: what to do, the key, and a drop there
// adds the photo; it goes with the first photo and comes back with the last one gone.
// The status bar has no size for an album that is not there.
TEST(MakerWindow, AnEmptyAlbumWelcomesInTheMiddleOfTheGrid)
{
    TTempDir dir;
    const QStringList photos = NumberedPhotos(dir, 1);
    TMakerWindow window;
    window.resize(1100, 720);
    window.show();
    auto* grid = window.findChild<TPhotoGrid*>();
    auto* welcome = window.findChild<QWidget*>("welcome");
    ASSERT_TRUE(grid && welcome);
    ASSERT_TRUE(welcome->isVisible());
    const QPoint middle = grid->viewport()->mapTo(&window, grid->viewport()->rect().center());
    const QPoint centre = welcome->mapTo(&window, welcome->rect().center());
    EXPECT_LE((centre - middle).manhattanLength(), 2) << "welcome off the grid's middle";
    QStringList texts;
    for (QLabel* l : welcome->findChildren<QLabel*>())
        texts.append(l->text());
    EXPECT_TRUE(texts.join(' ').contains("Ctrl+O") && texts.join(' ').contains("drop")) << texts.join('|').toStdString();
    for (QLabel* l : window.findChildren<QLabel*>())
        EXPECT_TRUE(welcome->isAncestorOf(l) || !l->text().contains("drop")) << "a second hint: " << l->text().toStdString();
    auto* meter = Named<QProgressBar>(window, "Album size");
    ASSERT_TRUE(meter);
    EXPECT_FALSE(meter->isVisible()) << meter->text().toStdString();
    bool saysEmpty = false;
    for (QLabel* l : window.statusBar()->findChildren<QLabel*>())
        saysEmpty = saysEmpty || (l->isVisible() && l->text() == "No photos yet");
    EXPECT_TRUE(saysEmpty);

    ASSERT_TRUE(DropFiles(window, centre, photos));
    ServeEventsUntil([&] { return window.Document()->rowCount() == 1; });
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_TRUE(meter->isVisible());
    window.Document()->UndoStack()->undo();
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_FALSE(meter->isVisible());
}

// While a video is made, nothing changes the album: the edit keys do nothing, and
// photos added meanwhile wait, with a word in the status bar, until the job is done.
TEST(MakerWindow, EditsWaitWhileTheAlbumIsWritten)
{
    TTempDir dir;
    auto window = WindowForALongExport(dir);
    TMakerDocument* doc = window->Document();
    auto* grid = window->findChild<TPhotoGrid*>();
    const QStringList before = Names(*doc);
    const int steps = doc->UndoStack()->index();
    StartLongExport(*window, QString::fromStdString(dir / "show.mkv"));
    ASSERT_TRUE(window->Saving());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("as it stood")) << "the status bar says what is written";

    grid->selectionModel()->select(doc->index(1), QItemSelectionModel::ClearAndSelect);
    struct TKey {
        QWidget* to;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const TKey& k : {TKey{window.get(), Qt::Key_Z, Qt::ControlModifier},
                          TKey{window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                          TKey{grid, Qt::Key_Delete, {}}, TKey{grid, Qt::Key_X, Qt::ControlModifier},
                          TKey{grid, Qt::Key_Home, Qt::ControlModifier}, TKey{window.get(), Qt::Key_N, Qt::ControlModifier}}) {
        QTest::keyClick(k.to, k.key, k.modifiers);
        EXPECT_EQ(Names(*doc), before) << "key " << k.key;
        EXPECT_EQ(doc->UndoStack()->index(), steps) << "key " << k.key;
    }
    ASSERT_TRUE(window->Saving());

    const QStringList more = NumberedPhotos(dir, 1);
    window->AddPhotos(more);
    ServeEventsUntil([&] { return window->statusBar()->currentMessage().contains("will be added"); });
    EXPECT_EQ(doc->rowCount(), 2);
    QTest::keyClick(window.get(), Qt::Key_Escape); // cancels the export
    ServeEventsUntil([&] { return !window->Saving(); });
    EXPECT_EQ(doc->rowCount(), 3) << "added once the job was done";
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(*doc), before) << "and Ctrl+Z works again";
}

// The grid follows the keyboard: End and Home bring the last and the first photo into
// view, as a drag held at the edge does not change.
TEST(MakerWindow, EndAndHomeBringThePhotoIntoView)
{
    TTempDir dir;
    auto window = WindowWithNumberedPhotos(dir, 30);
    auto* grid = window->findChild<TPhotoGrid*>();
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    for (auto [key, row] : {std::pair{Qt::Key_End, 29}, std::pair{Qt::Key_Home, 0}}) {
        QTest::keyClick(grid, key);
        EXPECT_EQ(grid->currentIndex().row(), row);
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())))
            << "photo " << row << " out of view";
    }
}

} // namespace

// A maker that stops without closing (here: destroyed, as a kill leaves it) leaves its
// album to the next one, which offers it and takes up the same photos, order and
// settings, naming the photo that went meanwhile. Declined, the draft is gone; a
// damaged one is said and dropped; a clean close leaves none.
TEST(MakerWindow, TheAlbumOfAMakerThatStoppedIsOfferedAndRestored)
{
    TTempDir dir;
    const std::string recoveryDir = dir / "config";
    const QString folder = QString::fromStdString(recoveryDir);
    const QStringList photos = ThreePhotos(dir);
    WriteBytes(dir / "tune.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    auto draftFiles = [&] { return QDir(folder).entryList({"*.json"}, QDir::Files); };
    {
        TMakerWindow window(folder);
        window.show();
        window.AddPhotos(photos);
        TMakerDocument* doc = window.Document();
        ServeEventsUntil([&] { return doc->rowCount() == 3; });
        doc->MovePhotos({2}, 0);
        doc->SetPhotoHold({1}, 2500);
        TMakerSettings s = doc->Settings();
        s.Title = "Garden";
        s.IntervalMs = 3500;
        s.Effects = {2, 7};
        s.MusicPath = QString::fromStdString(dir / "tune.mid");
        doc->SetSettings(s);
        ServeEventsUntil([&] { // once it holds the last edit
            QFile f(folder + '/' + draftFiles().value(0));
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("tune.mid");
        });
    } // no close: the draft stays
    std::filesystem::remove(photos[1].toStdString()); // one photo goes meanwhile

    {
        TMakerWindow window(folder);
        window.show();
        QString offer, gone;
        AnswerNextBox(QMessageBox::Yes, &offer);
        AnswerNextBox(QMessageBox::Ok, &gone);
        ASSERT_TRUE(window.OfferRecovery());
        EXPECT_TRUE(offer.contains("Restore the album you were making")) << offer.toStdString();
        EXPECT_TRUE(offer.contains("Garden") && offer.contains("3 photo")) << offer.toStdString();
        EXPECT_TRUE(gone.contains(QDir::toNativeSeparators(photos[1]) + ": is no longer there")) << gone.toStdString();
        const TMakerDocument* doc = window.Document();
        ASSERT_EQ(doc->rowCount(), 2);
        EXPECT_EQ(doc->Photos()[0].Path, photos[2]);
        EXPECT_EQ(doc->Photos()[1].Path, photos[0]);
        EXPECT_EQ(doc->Photos()[0].Show.HoldMs, 0u);
        EXPECT_EQ(doc->Photos()[1].Show.HoldMs, 2500u);
        EXPECT_EQ(doc->Settings().Title, "Garden");
        EXPECT_EQ(doc->Settings().IntervalMs, 3500);
        EXPECT_EQ(doc->Settings().Effects, (QList<uint8_t>{2, 7}));
        EXPECT_EQ(doc->Settings().MusicPath, QString::fromStdString(dir / "tune.mid"));
        EXPECT_TRUE(doc->Modified()); // taken up, not saved
        EXPECT_TRUE(window.isWindowModified());
    }
    {
        TMakerWindow window(folder);
        QString offer;
        AnswerNextBox(QMessageBox::No, &offer);
        EXPECT_FALSE(window.OfferRecovery());
        EXPECT_FALSE(offer.isEmpty());
        EXPECT_TRUE(draftFiles().isEmpty()); // declined: not offered again
        EXPECT_EQ(window.Document()->rowCount(), 0);
        EXPECT_FALSE(window.OfferRecovery()); // nothing left: no question
    }
    for (const QByteArray& damaged : {QByteArray("{\"quillaneMakerDraft\": 1, \"photos\": [{"), QByteArray("\0\1\2", 3)}) {
        QFile f(folder + "/" + QCoreApplication::applicationName() + "-recovery.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();
        TMakerWindow window(folder);
        QString said;
        AnswerNextBox(QMessageBox::Ok, &said);
        EXPECT_FALSE(window.OfferRecovery());
        EXPECT_TRUE(said.contains("cannot be restored")) << said.toStdString();
        EXPECT_TRUE(draftFiles().isEmpty());
    }
    {
        TMakerWindow window(folder);
        window.show();
        window.AddPhotos({photos[0]});
        ServeEventsUntil([&] { return window.Document()->rowCount() == 1 && draftFiles().size() == 1; });
        QString asked;
        AnswerNextBox(QMessageBox::Discard, &asked);
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(draftFiles().isEmpty()); // closed on purpose: nothing to restore
    }
}

// The transitions are listed in words a person reads, each with what it looks like in
// its tooltip; choosing one (double-click or Enter) shows it larger, and the larger
// preview follows the list.
TEST(MakerWindow, TransitionsHaveReadableNamesAndALargerPreview)
{
    TMakerWindow window;
    window.show();
    auto* list = Named<QListWidget>(window, "Transitions");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 35);
    const std::pair<int, const char*> worked[] = {
        {1, "1. Split open, from the middle to the sides"}, {21, "21. Weave, left to right, bottom to top"},
        {28, "28. Ragged cross, closing from the edges"}, {35, "35. Dissolve"}};
    for (const auto& [id, text] : worked)
        EXPECT_EQ(list->item(id - 1)->text().toStdString(), text);
    QSet<QString> seen;
    static const QRegularExpression programmerWord("[a-z][A-Z]");
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        EXPECT_FALSE(item->text().contains(programmerWord)) << item->text().toStdString();
        EXPECT_FALSE(seen.contains(item->text())) << "twice: " << item->text().toStdString();
        seen.insert(item->text());
        EXPECT_GT(item->toolTip().size(), 20) << item->text().toStdString();
    }

    auto* small = window.findChild<TTransitionPreview*>();
    ASSERT_TRUE(small);
    list->setCurrentRow(20);
    emit list->itemActivated(list->item(20));
    auto* dialog = window.findChild<QDialog*>("largePreview");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    auto* large = dialog->findChild<TTransitionPreview*>();
    ASSERT_TRUE(large);
    EXPECT_GE(large->width(), 2 * small->width());
    EXPECT_TRUE(dialog->windowTitle().contains("Weave, left to right, bottom to top")) << dialog->windowTitle().toStdString();
    list->setCurrentRow(34);
    EXPECT_TRUE(dialog->windowTitle().contains("Dissolve")) << dialog->windowTitle().toStdString();
}

// The window comes back as it was left: its size and both splitters; as it first
// opens, the music is in view without scrolling.
TEST(MakerWindow, TheWindowComesBackAsLeftAndShowsTheMusic)
{
    const QString appName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("quillane-maker-layout-test");
    QSettings().clear();
    QList<int> split, right, splitAtFirst, rightAtFirst; // as the first window left them
    {
        TMakerWindow window;
        window.show();
        auto* scroll = window.findChild<QScrollArea*>();
        QPushButton* choose = nullptr;
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == "&Choose…")
                choose = b;
        ASSERT_TRUE(scroll && choose);
        const QRect at(choose->mapTo(scroll->viewport(), QPoint()), choose->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(at)) << at.y() << " below " << scroll->viewport()->height();
        // A field further down comes into view when the keyboard reaches it.
        auto* transitions = Named<QListWidget>(window, "Transitions");
        ASSERT_TRUE(transitions);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        transitions->setFocus();
        const QRect list(transitions->mapTo(scroll->viewport(), QPoint()), transitions->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(list)) << list.y() << " below " << scroll->viewport()->height();

        splitAtFirst = window.findChild<QSplitter*>("split")->sizes();
        rightAtFirst = window.findChild<QSplitter*>("rightSplit")->sizes();
        window.resize(900, 600);
        window.findChild<QSplitter*>("split")->setSizes({300, 600});
        window.findChild<QSplitter*>("rightSplit")->setSizes({230, 400});
        QCoreApplication::processEvents();
        split = window.findChild<QSplitter*>("split")->sizes();
        right = window.findChild<QSplitter*>("rightSplit")->sizes();
        EXPECT_TRUE(window.close());
    }
    ASSERT_NE(split, splitAtFirst);
    ASSERT_NE(right, rightAtFirst);
    TMakerWindow window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(900, 600));
    EXPECT_EQ(window.findChild<QSplitter*>("split")->sizes(), split);
    EXPECT_EQ(window.findChild<QSplitter*>("rightSplit")->sizes(), right);
    QSettings().clear();
    QCoreApplication::setApplicationName(appName);
}

// The toolbar's buttons stay where they are while the Undo step's name changes; the
// show's Play and the music's are told apart.
TEST(MakerWindow, ToolbarButtonsStayPutAndThePlaysAreToldApart)
{
    TTempDir dir;
    TMakerWindow window;
    window.show();
    auto* bar = window.findChild<QToolBar*>("album");
    ASSERT_TRUE(bar);
    auto places = [&] {
        QList<QRect> r;
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->isVisible())
                r.append(b->geometry());
        return r;
    };
    const QList<QRect> before = places();
    window.AddPhotos(ThreePhotos(dir));
    ServeEventsUntil([&] { return window.Document()->rowCount() == 3; });
    QCoreApplication::processEvents();
    EXPECT_EQ(places(), before);
    QStringList labels;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        labels.append(b->text());
    EXPECT_TRUE(labels.contains("Undo") && labels.contains("Play Show")) << labels.join('|').toStdString();
    for (QPushButton* b : window.findChildren<QPushButton*>())
        EXPECT_NE(b->text().remove('&'), "Play") << "a second Play";
}

// "The show ends with the music" waits for music to fit to, and is an edit like any
// other: set, undone, and kept in the album's settings.
TEST(MakerWindow, FitToMusicIsOfferedWithMusicAndUndone)
{
    TTempDir dir;
    auto window = WindowWithTwoPhotos(dir, 1);
    TMakerDocument* doc = window->Document();
    QCheckBox* fit = nullptr;
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (box->text().remove('&') == "The show ends with the music")
            fit = box;
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->isEnabled()) << "nothing to fit to";
    WriteBytes(dir / "tune.mid", TwelveSecondMidi());
    TMakerSettings s = doc->Settings();
    s.MusicPath = QString::fromStdString(dir / "tune.mid");
    doc->SetSettings(s);
    ASSERT_TRUE(fit->isEnabled());
    fit->click();
    EXPECT_TRUE(doc->Settings().FitToMusic);
    EXPECT_TRUE(doc->Plan("player").Show->FitToMusic);
    doc->UndoStack()->undo();
    EXPECT_FALSE(doc->Settings().FitToMusic);
    EXPECT_FALSE(fit->isChecked());
}

// Listening to the music shows that it plays until it is stopped, or until it ends.
TEST(MakerWindow, PlayingMusicShowsAndEnds)
{
    TTempDir dir;
    // A WAV of 50 ms of silence, 8 kHz mono 16-bit.
    const uint32_t samples = 400, data = samples * 2;
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { wav.push_back(uint8_t(v)); wav.push_back(uint8_t(v >> 8)); };
    u32(36 + data);
    for (char c : std::string("WAVEfmt ")) wav.push_back(uint8_t(c));
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    for (char c : std::string("data")) wav.push_back(uint8_t(c));
    u32(data);
    wav.resize(wav.size() + data, 0);
    WriteBytes(dir / "short.wav", wav);

    TMakerWindow window;
    window.show();
    TMakerSettings s = window.Document()->Settings();
    s.MusicPath = QString::fromStdString(dir / "short.wav");
    window.Document()->SetSettings(s);
    QPushButton *listen = nullptr, *stop = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == "&Listen")
            listen = b;
        if (b->text() == "&Stop")
            stop = b;
    }
    ASSERT_TRUE(listen && stop);
    QLabel* name = nullptr;
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->text() == "short.wav")
            name = l;
    ASSERT_TRUE(name);
    EXPECT_FALSE(stop->isEnabled());

    for (const bool byHand : {true, false}) {
        listen->click();
        EXPECT_TRUE(name->text().contains("Playing")) << name->text().toStdString();
        EXPECT_FALSE(listen->isEnabled());
        EXPECT_TRUE(stop->isEnabled());
        if (byHand)
            stop->click();
        ServeEventsUntil([&] { return !name->text().contains("Playing"); }); // at once by hand, else at its end
        EXPECT_EQ(name->text(), "short.wav");
        EXPECT_TRUE(listen->isEnabled());
        EXPECT_FALSE(stop->isEnabled());
    }
}
