// The album maker's model driven without a window: edits, undo and redo, reading an
// album back, and the album it writes against what `quillane-album create` writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../album/AlbumTestUtil.h"
#include "../album/ToolRun.h"
#include "AlbumReader.h"
#include "AuthoringError.h"
#include "ExifDate.h"
#include "MakerDocument.h"
#include "QtBitmap.h"
#include "SaveJob.h"
#include "SuggestedFileName.h"
#include "ThumbnailLoader.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QStringList Names(const TMakerDocument& doc)
{
    QStringList names;
    for (const TMakerPhoto& p : doc.Photos())
        names.append(QFileInfo(p.Path).fileName());
    return names;
}

// A folder of small photos named as given, each a different colour.
struct TPhotoFolder {
    TTempDir dir;
    QStringList Make(const std::vector<std::string>& names, const std::vector<std::vector<uint8_t>>& app1 = {})
    {
        QStringList paths;
        for (size_t i = 0; i < names.size(); ++i) {
            const auto colour = uint32_t(0xFF000000u | (0x2040A0u * (i + 1)));
            WriteBytes(dir / names[i], testjpeg::Encode(testjpeg::Solid(24, 16, colour), testjpeg::TKind::Rgb, 90,
                                                        false, i < app1.size() ? app1[i] : std::vector<uint8_t>{}));
            paths.append(Q(dir / names[i]));
        }
        return paths;
    }
};

// An EXIF block with a date: in the Exif sub-IFD as DateTimeOriginal (as cameras
// write it) or in IFD0 as DateTime (as editors do).
std::vector<uint8_t> ExifDate(const std::string& when, bool original)
{
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // IFD0 at 8: one entry, then the next-IFD link; data after it at 8 + 2 + 12 + 4 = 26.
    put16(1);
    if (original) {
        put16(0x8769), put16(4), put32(1), put32(26); // pointer to the Exif IFD at 26
        put32(0);
        put16(1); // Exif IFD: one entry; its string at 26 + 18 = 44
        put16(0x9003), put16(2), put32(20), put32(44);
        put32(0);
    } else {
        put16(0x0132), put16(2), put32(20), put32(26);
        put32(0);
    }
    for (char c : when)
        b.push_back(uint8_t(c));
    b.push_back(0);
    return b;
}

// The name offered for a new album keeps what reads as a name in any script and loses
// what breaks a file name or turns into boxes on another system.
TEST(SuggestedFileName, KeepsWordsAndDropsWhatBreaksAName)
{
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Summer holiday in the garden 2024", "Summer holiday in the garden 2024"},
        {"Summer \xF0\x9F\x8C\x9E holiday \xE2\x9D\xA4\xEF\xB8\x8F", "Summer holiday"},
        {"\xC3\x89t\xC3\xA9 \xC3\xA0 Paris", "\xC3\x89t\xC3\xA9 \xC3\xA0 Paris"},
        {"\xD0\x9B\xD0\xB5\xD1\x82\xD0\xBE / \xE5\xA4\x8F", "\xD0\x9B\xD0\xB5\xD1\x82\xD0\xBE - \xE5\xA4\x8F"},
        {"a:b*c?d\"e<f>g|h\\i", "a-b-c-d-e-f-g-h-i"},
        {"Tabs\tand\nlines", "Tabs and lines"},
        {"../../etc", "-..-etc"},
        {"..", "album"},
        {"\xF0\x9F\x8C\x9E\xF0\x9F\x8C\x8A", "album"},
        {"", "album"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SuggestedFileName(QString::fromUtf8(c.title), "album"), QString::fromUtf8(c.name)) << c.title;
}

// Each setting's edit is one undo step named after it (Edit > Undo says what it undoes).
TEST(MakerDocument, EverySettingsEditIsNamedForUndo)
{
    using F = TMakerDocument;
    const struct {
        F::TField field;
        std::function<void(TMakerSettings&)> change;
        const char* name;
    } cases[] = {
        {F::fTitle, [](TMakerSettings& s) { s.Title = "T"; }, "Change title"},
        {F::fDescription, [](TMakerSettings& s) { s.Description = "D"; }, "Change description"},
        {F::fInterval, [](TMakerSettings& s) { s.IntervalMs = 700; }, "Change interval"},
        {F::fPhotoOrder, [](TMakerSettings& s) { s.PhotoOrder = poRandom; }, "Change photo order"},
        {F::fEffects, [](TMakerSettings& s) { s.Effects = {3}; }, "Change transitions"},
        {F::fEffectOrder, [](TMakerSettings& s) { s.EffectOrder = poForward; }, "Change transition order"},
        {F::fMusic, [](TMakerSettings& s) { s.MusicPath = "tune.mid"; }, "Change music"},
        {F::fPhotoSize, [](TMakerSettings& s) { s.PhotoSize = {1920, 1080}; }, "Change photo size"},
        {F::fFitToMusic, [](TMakerSettings& s) { s.FitToMusic = true; }, "Change fitting to the music"},
        {F::fNone, [](TMakerSettings& s) { s.Title = "Other"; }, "Change settings"},
    };
    TMakerDocument doc;
    for (const auto& c : cases) {
        TMakerSettings s = doc.Settings();
        c.change(s);
        doc.SetSettings(s, c.field);
        EXPECT_EQ(doc.UndoStack()->undoText(), c.name);
    }
}

// Every edit of the list is one step: undoing walks back through exactly the states
// seen, redoing forward again.
TEST(MakerDocument, EveryListEditUndoesAndRedoes)
{
    TPhotoFolder f;
    const QStringList photos = f.Make({"b10.jpg", "a.jpg", "b9.jpg", "c.jpg"});
    WriteBytes(f.dir / "notes.txt", {'h', 'i'});
    TMakerDocument doc;
    std::vector<QStringList> states = {Names(doc)};
    auto step = [&](const QStringList& expected) {
        EXPECT_EQ(Names(doc), expected);
        states.push_back(Names(doc));
    };

    const QStringList refused = doc.AddPhotos({photos[0], photos[1], Q(f.dir / "notes.txt"), photos[2]});
    EXPECT_EQ(refused, QStringList{Q(f.dir / "notes.txt")});
    step({"b10.jpg", "a.jpg", "b9.jpg"});
    doc.AddPhotos({photos[3]}, 1);
    step({"b10.jpg", "c.jpg", "a.jpg", "b9.jpg"});
    doc.SortByName(); // numbers in names count as numbers
    step({"a.jpg", "b9.jpg", "b10.jpg", "c.jpg"});
    doc.MovePhotos({0, 2}, 4);
    step({"b9.jpg", "c.jpg", "a.jpg", "b10.jpg"});
    doc.RemovePhotos({3, 1});
    step({"b9.jpg", "a.jpg"});
    doc.SortByName();
    step({"a.jpg", "b9.jpg"});
    EXPECT_TRUE(doc.Modified());

    for (size_t i = states.size() - 1; i-- > 0;) {
        doc.UndoStack()->undo();
        EXPECT_EQ(Names(doc), states[i]) << "after undoing to state " << i;
    }
    EXPECT_FALSE(doc.Modified());
    for (size_t i = 1; i < states.size(); ++i) {
        doc.UndoStack()->redo();
        EXPECT_EQ(Names(doc), states[i]) << "after redoing to state " << i;
    }
}

// Moves as the grid's drag and drop makes them: the dragged photos keep their order
// and land before the photo they were dropped on.
TEST(MakerDocument, MovesLandBeforeTheDropTarget)
{
    struct TCase {
        QList<int> rows;
        int to;
        QStringList expected;
    };
    const std::vector<TCase> cases = {
        {{0}, 3, {"1", "2", "0", "3", "4"}},
        {{4}, 0, {"4", "0", "1", "2", "3"}},
        {{1, 3}, 5, {"0", "2", "4", "1", "3"}},
        {{3, 1}, 0, {"1", "3", "0", "2", "4"}},
        {{2}, 2, {"0", "1", "2", "3", "4"}}, // onto itself: nothing
        {{1, 2}, 3, {"0", "1", "2", "3", "4"}},
    };
    for (const TCase& c : cases) {
        TPhotoFolder f;
        TMakerDocument doc;
        doc.AddPhotos(f.Make({"0", "1", "2", "3", "4"}));
        const int steps = doc.UndoStack()->count();
        // Through the model's drag data, as the view does it.
        std::unique_ptr<QMimeData> data(doc.mimeData({doc.index(c.rows[0]), doc.index(c.rows.back())}));
        if (c.rows.size() == 1)
            data.reset(doc.mimeData({doc.index(c.rows[0])}));
        doc.dropMimeData(data.get(), Qt::MoveAction, c.to, 0, {});
        EXPECT_EQ(Names(doc), c.expected) << "moving " << c.rows.size() << " to " << c.to;
        EXPECT_EQ(doc.UndoStack()->count(), steps + (c.expected == QStringList{"0", "1", "2", "3", "4"} ? 0 : 1));
    }
}

// The keyboard's moves: the photos go together, in their order, with the first at the
// row asked for, never past either end; one step, or none when nothing changes.
TEST(MakerDocument, PlacedPhotosGoTogetherWithinTheAlbum)
{
    struct TCase {
        QList<int> rows;
        int first;
        int placed;
        QStringList expected;
    };
    const std::vector<TCase> cases = {
        {{3}, 0, 0, {"3", "0", "1", "2", "4"}},
        {{0}, 1, 1, {"1", "0", "2", "3", "4"}},
        {{4, 1}, 1, 1, {"0", "1", "4", "2", "3"}},     // gathered, in album order
        {{1, 3}, 99, 3, {"0", "2", "4", "1", "3"}},    // to the end
        {{2, 3}, -4, 0, {"2", "3", "0", "1", "4"}},    // to the start
        {{0}, -1, 0, {"0", "1", "2", "3", "4"}},       // already first
        {{3, 4}, 7, 3, {"0", "1", "2", "3", "4"}},     // already last
    };
    for (const TCase& c : cases) {
        TPhotoFolder f;
        TMakerDocument doc;
        doc.AddPhotos(f.Make({"0", "1", "2", "3", "4"}));
        const int steps = doc.UndoStack()->count();
        EXPECT_EQ(doc.PlacePhotos(c.rows, c.first), c.placed);
        EXPECT_EQ(Names(doc), c.expected) << "placing at " << c.first;
        const bool moved = c.expected != QStringList{"0", "1", "2", "3", "4"};
        EXPECT_EQ(doc.UndoStack()->count(), steps + (moved ? 1 : 0));
        if (moved) {
            doc.UndoStack()->undo();
            EXPECT_EQ(Names(doc), (QStringList{"0", "1", "2", "3", "4"}));
        }
    }
}

TEST(MakerDocument, SortsByDateTakenWithUndatedPhotosLast)
{
    TPhotoFolder f;
    const QStringList photos =
        f.Make({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"},
               {ExifDate("2021:06:01 12:00:00", true), {}, ExifDate("2019:12:31 23:59:59", false),
                ExifDate("2021:06:01 11:59:59", true), {}});
    EXPECT_EQ(ExifDateTaken(photos[0]), QDateTime(QDate(2021, 6, 1), QTime(12, 0, 0)));
    EXPECT_EQ(ExifDateTaken(photos[2]), QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59)));
    EXPECT_FALSE(ExifDateTaken(photos[1]).isValid());
    TMakerDocument doc;
    doc.AddPhotos({photos[4], photos[1], photos[0], photos[2], photos[3]});
    doc.SortByDateTaken();
    EXPECT_EQ(Names(doc), (QStringList{"c.jpg", "d.jpg", "a.jpg", "b.jpg", "e.jpg"}));
}

// Typing a title is one step however many keys it took; each setting undoes by itself.
TEST(MakerDocument, SettingsEditsAreStepsAndTypingMerges)
{
    TMakerDocument doc;
    QSignalSpy changed(&doc, &TMakerDocument::SettingsChanged);
    TMakerSettings s = doc.Settings();
    for (const char* typed : {"H", "Ho", "Hol", "Holiday"}) {
        s.Title = typed;
        doc.SetSettings(s, TMakerDocument::fTitle);
    }
    s.IntervalMs = 2500;
    doc.SetSettings(s, TMakerDocument::fInterval);
    s.Effects = {3, 5};
    doc.SetSettings(s, TMakerDocument::fEffects);
    EXPECT_EQ(doc.UndoStack()->count(), 3);
    EXPECT_GT(changed.count(), 0);

    doc.UndoStack()->undo();
    EXPECT_EQ(doc.Settings().Effects, TMakerSettings::AllEffects());
    EXPECT_EQ(doc.Settings().IntervalMs, 2500);
    doc.UndoStack()->undo();
    EXPECT_EQ(doc.Settings().IntervalMs, 5000);
    EXPECT_EQ(doc.Settings().Title, "Holiday");
    doc.UndoStack()->undo();
    EXPECT_EQ(doc.Settings(), TMakerSettings());
    EXPECT_FALSE(doc.Modified());

    // Typed and typed away again: no step is left.
    TMakerSettings t = doc.Settings();
    t.Description = "x";
    doc.SetSettings(t, TMakerDocument::fDescription);
    t.Description = "";
    doc.SetSettings(t, TMakerDocument::fDescription);
    EXPECT_FALSE(doc.UndoStack()->canUndo());
}

int RunTool(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::vector<std::string> store = {QUILLANE_ALBUM_TOOL};
        store.insert(store.end(), args.begin(), args.end());
        for (auto& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Trying the album out from a photo: the album goes round so that photo comes first and
// every photo keeps its neighbours; no photo chosen, or one past the end, starts at the
// first.
TEST(MakerDocument, AnAlbumTriedFromAPhotoStartsThereInTheSameRound)
{
    TPhotoFolder f;
    TMakerDocument doc;
    doc.AddPhotos(f.Make({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    const struct {
        int first;
        std::vector<std::string> names;
    } cases[] = {
        {2, {"c.jpg", "d.jpg", "a.jpg", "b.jpg"}}, {3, {"d.jpg", "a.jpg", "b.jpg", "c.jpg"}},
        {0, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}}, {-1, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
        {4, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const std::string& path : doc.PlanFrom("player", c.first).Photos)
            names.push_back(QFileInfo(Q(path)).fileName().toStdString());
        EXPECT_EQ(names, c.names) << c.first;
    }
    EXPECT_EQ(doc.Plan("player").Photos, doc.PlanFrom("player", 0).Photos);
}

// The same choices made in the maker and on create's command line give the same bytes;
// opening that album again gives back every choice, and saving it again the same album.
TEST(MakerDocument, WritesWhatCreateWritesAndReadsItBack)
{
    TPhotoFolder f;
    const QStringList photos = f.Make({"one.jpg", "two.jpg", "turned.jpg"}, {{}, {}, testjpeg::ExifOrientation(6)});
    WriteBytes(f.dir / "player", FakePlayer(4096));
    WriteBytes(f.dir / "tune.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    const std::string player = f.dir / "player";

    TMakerDocument doc;
    doc.AddPhotos({photos[2], photos[0], photos[1]});
    TMakerSettings s;
    s.Title = QString::fromUtf8("Caf\xC3\xA9 at noon");
    s.Description = "Two days\nby the sea";
    s.IntervalMs = 2500;
    s.PhotoOrder = poBackward;
    s.EffectOrder = poForward;
    s.Effects = {3, 5, 12, 13, 14};
    s.MusicPath = Q(f.dir / "tune.mid");
    doc.SetSettings(s);

    const std::string made = f.dir / "made", created = f.dir / "created";
    const TCreateResult r = CreateAlbum(doc.Plan(player), made);
    EXPECT_EQ(r.PhotoCount, 3u);
    // The maker always keeps the names: its album is create's with --keep-names.
    ASSERT_EQ(RunTool({"create", "-o", created, "--keep-names", "--player", player, "--title", "Caf\xC3\xA9 at noon", "--description",
                       "Two days\nby the sea", "--interval", "2500", "--photo-order", "backward", "--effects",
                       "3,5,12-14", "--effect-order", "forward", "--music", f.dir / "tune.mid",
                       photos[2].toStdString(), photos[0].toStdString(), photos[1].toStdString()}),
              0);
    EXPECT_EQ(ReadBytes(made), ReadBytes(created));
    // The size meter's estimate is exact for photos stored byte for byte; the turned
    // photo was stored re-made, so only the rest of the sum is checked here.
    EXPECT_GT(doc.EstimatedBytes(4096), 4096u);

    TMakerDocument back;
    back.OpenAlbum(Q(made));
    EXPECT_EQ(back.Settings().Title, s.Title);
    EXPECT_EQ(back.Settings().Description, s.Description);
    EXPECT_EQ(back.Settings().IntervalMs, 2500);
    EXPECT_EQ(back.Settings().PhotoOrder, poBackward);
    EXPECT_EQ(back.Settings().EffectOrder, poForward);
    EXPECT_EQ(back.Settings().Effects, (QList<uint8_t>{3, 5, 12, 13, 14}));
    EXPECT_TRUE(back.Settings().MusicPath.endsWith(".mid"));
    EXPECT_EQ(ReadBytes(back.Settings().MusicPath.toStdString()), ReadBytes(f.dir / "tune.mid"));
    ASSERT_EQ(back.Photos().size(), 3);
    EXPECT_EQ(ReadBytes(back.Photos()[1].Path.toStdString()), ReadBytes(photos[0].toStdString()));
    EXPECT_EQ(back.FileName(), Q(made));
    EXPECT_FALSE(back.Modified());

    const std::string again = f.dir / "again";
    CreateAlbum(back.Plan(player), again);
    EXPECT_EQ(ReadBytes(again), ReadBytes(made));
}

// A reopened album shows the names the photos and the music had when they were added,
// sorts by them, and keeps each photo's own time; saving again keeps both.
TEST(MakerDocument, NamesAndPhotoTimesComeBackOnReopening)
{
    TPhotoFolder f;
    const QStringList photos = f.Make({"IMG_10.jpg", "IMG_9.jpg", "beach.jpg"});
    WriteBytes(f.dir / "player", FakePlayer(4096));
    WriteBytes(f.dir / "Song of the sea.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    const std::string player = f.dir / "player";

    TMakerDocument doc;
    doc.AddPhotos(photos);
    TMakerSettings s = doc.Settings();
    s.MusicPath = Q(f.dir / "Song of the sea.mid");
    doc.SetSettings(s);
    // Typing "2", "2.5" into the field for photos 0 and 2 is one step; photo 1 another.
    doc.SetPhotoHold({2, 0}, 2000);
    doc.SetPhotoHold({0, 2}, 2500);
    doc.SetPhotoHold({1}, 700);
    auto holds = [](const TMakerDocument& d) {
        QList<uint32_t> v;
        for (const TMakerPhoto& p : d.Photos())
            v.append(p.Show.HoldMs);
        return v;
    };
    EXPECT_EQ(holds(doc), (QList<uint32_t>{2500, 700, 2500}));
    doc.UndoStack()->undo();
    EXPECT_EQ(holds(doc), (QList<uint32_t>{2500, 0, 2500}));
    doc.UndoStack()->undo();
    EXPECT_EQ(holds(doc), (QList<uint32_t>{0, 0, 0}));
    doc.UndoStack()->redo();
    doc.UndoStack()->redo();
    EXPECT_EQ(holds(doc), (QList<uint32_t>{2500, 700, 2500}));

    const std::string made = f.dir / "made";
    CreateAlbum(doc.Plan(player), made);
    TMakerDocument back;
    back.OpenAlbum(Q(made));
    auto shown = [](const TMakerDocument& d) {
        QStringList v;
        for (int i = 0; i < d.rowCount(); ++i)
            v.append(d.data(d.index(i), Qt::DisplayRole).toString());
        return v;
    };
    EXPECT_EQ(shown(back), (QStringList{"1. IMG_10.jpg", "2. IMG_9.jpg", "3. beach.jpg"}));
    EXPECT_EQ(back.MusicName(), "Song of the sea.mid");
    EXPECT_EQ(holds(back), (QList<uint32_t>{2500, 700, 2500}));
    back.SortByName();
    EXPECT_EQ(shown(back), (QStringList{"1. beach.jpg", "2. IMG_9.jpg", "3. IMG_10.jpg"}));
    EXPECT_EQ(holds(back), (QList<uint32_t>{2500, 700, 2500}));

    // Saved again from the copies, the names are still the first ones.
    const std::string again = f.dir / "again";
    CreateAlbum(back.Plan(player), again);
    TMakerDocument third;
    third.OpenAlbum(Q(again));
    EXPECT_EQ(shown(third), (QStringList{"1. beach.jpg", "2. IMG_9.jpg", "3. IMG_10.jpg"}));
    EXPECT_EQ(third.MusicName(), "Song of the sea.mid");
    // Other music is shown, and kept, by its own name.
    EXPECT_TRUE(third.Settings().MusicPath.endsWith("/music.mid"));
    WriteBytes(f.dir / "other.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    TMakerSettings other = third.Settings();
    other.MusicPath = Q(f.dir / "other.mid");
    third.SetSettings(other);
    EXPECT_EQ(third.MusicName(), "other.mid");
    EXPECT_EQ(third.Plan(player).Show->MusicName, "");
}

// Photos of other kinds are taken by their contents, whatever their names, in files and
// Captions: typed into one field for the same photos they are one step, apart from the
// photos' time; a caption longer than an album keeps is cut at a character's start; a
// saved album gives them back.
TEST(MakerDocument, CaptionsAreStepsAndComeBackOnReopening)
{
    TPhotoFolder f;
    const QStringList photos = f.Make({"a.jpg", "b.jpg", "c.jpg"});
    WriteBytes(f.dir / "player", FakePlayer(4096));
    TMakerDocument doc;
    doc.AddPhotos(photos);
    const int addSteps = doc.UndoStack()->count();
    auto captions = [](const TMakerDocument& d) {
        QStringList v;
        for (const TMakerPhoto& p : d.Photos())
            v.append(QString::fromStdString(p.Show.Caption.Text));
        return v;
    };
    doc.SetPhotoCaption({0, 2}, "G");
    doc.SetPhotoCaption({2, 0}, "Grandma </b>");
    doc.SetPhotoHold({0, 2}, 3000);
    doc.SetPhotoCaption({1}, QString::fromUtf8("Καλημέρα"));
    EXPECT_EQ(captions(doc), (QStringList{"Grandma </b>", QString::fromUtf8("Καλημέρα"), "Grandma </b>"}));
    EXPECT_EQ(doc.UndoStack()->count() - addSteps, 3);
    doc.UndoStack()->undo();
    doc.UndoStack()->undo(); // the time, not the caption before it
    EXPECT_EQ(captions(doc), (QStringList{"Grandma </b>", "", "Grandma </b>"}));
    EXPECT_EQ(doc.Photos()[0].Show.HoldMs, 0u);
    doc.UndoStack()->undo();
    EXPECT_EQ(captions(doc), (QStringList{"", "", ""}));
    for (int i = 0; i < 3; ++i)
        doc.UndoStack()->redo();

    // 999 bytes of "a" then a two-byte letter: the letter does not fit whole.
    doc.SetPhotoCaption({1}, QString(999, 'a') + QString::fromUtf8("é"));
    EXPECT_EQ(doc.Photos()[1].Show.Caption.Text, std::string(999, 'a'));
    doc.UndoStack()->undo();

    const std::string made = f.dir / "made";
    CreateAlbum(doc.Plan(f.dir / "player"), made);
    TMakerDocument back;
    back.OpenAlbum(Q(made));
    EXPECT_EQ(captions(back), captions(doc));
}

// in folders; and the photo size chosen writes what create --photo-size writes.
TEST(MakerDocument, TakesEveryKindOfPhotoAndScalesThemAsCreateDoes)
{
    TPhotoFolder f;
    const QStringList jpegs = f.Make({"big.jpg"});
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    ASSERT_TRUE(image.save(Q(f.dir / "shot.png")));
    ASSERT_EQ(RunProgram("/usr/bin/cwebp", {"cwebp", "-quiet", "shot.png", "-o", "shot.webp"}, f.dir.Path()).status, 0);
    ASSERT_EQ(RunProgram("/usr/bin/heif-enc", {"heif-enc", "shot.png", "-o", "misnamed.dat"}, f.dir.Path()).status, 0);
    WriteBytes(f.dir / "notes.png", {'n', 'o', 't', 'e'});
    std::filesystem::create_directory(f.dir / "sub");
    std::filesystem::copy_file(f.dir / "shot.webp", f.dir / "sub/in-folder.WEBP");

    const TMakerDocument::TIntake intake =
        TMakerDocument::Examine({Q(f.dir / "shot.png"), Q(f.dir / "shot.webp"), Q(f.dir / "misnamed.dat"),
                                 Q(f.dir / "notes.png"), Q(f.dir / "sub"), jpegs[0]});
    QStringList taken;
    for (const TMakerPhoto& p : intake.Photos)
        taken.append(QFileInfo(p.Path).fileName());
    EXPECT_EQ(taken, (QStringList{"shot.png", "shot.webp", "misnamed.dat", "in-folder.WEBP", "big.jpg"}));
    ASSERT_EQ(intake.Refused.size(), 1);
    EXPECT_EQ(intake.Refused[0].Path, Q(f.dir / "notes.png"));
    EXPECT_EQ(intake.Refused[0].Reason, "is not a photo");

    WriteBytes(f.dir / "player", FakePlayer(4096));
    const std::string player = f.dir / "player";
    TMakerDocument doc;
    doc.InsertPhotos(intake.Photos);
    TMakerSettings s = doc.Settings();
    s.PhotoSize = {32, 32};
    doc.SetSettings(s);
    const std::string made = f.dir / "made", created = f.dir / "created";
    CreateAlbum(doc.Plan(player), made);
    std::vector<std::string> args = {"create", "-o", created, "--player", player, "--photo-size", "32x32", "--keep-names"};
    for (const TMakerPhoto& p : intake.Photos)
        args.push_back(p.Path.toStdString());
    ASSERT_EQ(RunTool(args), 0);
    EXPECT_EQ(ReadBytes(made), ReadBytes(created));

    // The size shown: photos to be converted are estimated from their pixels, which the
    // photo size cuts (big.jpg, 24 x 16, fits either way and counts as it is).
    EXPECT_EQ(intake.Photos[0].Facts.Width, 64);
    EXPECT_EQ(intake.Photos[2].Facts.Height, 48);
    EXPECT_TRUE(intake.Photos[4].Facts.SrgbJpeg);
    const uint64_t scaled = doc.EstimatedBytes(4096);
    s.PhotoSize = {};
    doc.SetSettings(s);
    EXPECT_GT(doc.EstimatedBytes(4096), scaled);
    // Exact for sRGB JPEGs stored as they are.
    TMakerDocument jpegOnly;
    jpegOnly.InsertPhotos({intake.Photos[4]});
    const TCreateResult r = CreateAlbum(jpegOnly.Plan(player), made);
    EXPECT_EQ(jpegOnly.EstimatedBytes(4096), r.Bytes);
}

TEST(MakerDocument, OpeningWhatIsNoAlbumSaysSoAndKeepsTheDocument)
{
    TPhotoFolder f;
    const QStringList photos = f.Make({"a.jpg"});
    WriteBytes(f.dir / "short", {1, 2, 3});
    TMakerDocument doc;
    doc.AddPhotos(photos);
    for (const std::string& path : {f.dir / "short", photos[0].toStdString(), f.dir / "missing"}) {
        try {
            doc.OpenAlbum(Q(path));
            ADD_FAILURE() << path << " opened";
        } catch (const EAuthoringError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Names(doc), QStringList{"a.jpg"});
}

// Saving an album and opening one leave the process's signal dispositions as they were:
// removing part-files on Ctrl+C is the command-line tool's policy, not the writer's.
TEST(MakerDocument, SavingAndOpeningLeaveSignalDispositionsAlone)
{
    auto dispositions = [] {
        std::vector<std::string> seen;
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
            struct sigaction action {};
            ::sigaction(sig, nullptr, &action);
            seen.push_back(std::string(strsignal(sig)) + ": handler " +
                           std::to_string(reinterpret_cast<uintptr_t>(action.sa_handler)) + ", flags " +
                           std::to_string(action.sa_flags));
        }
        return seen;
    };
    const std::vector<std::string> before = dispositions();

    TPhotoFolder f;
    const std::string player = f.dir / "player", album = f.dir / "album";
    WriteBytes(player, FakePlayer(500));
    TMakerDocument doc;
    doc.AddPhotos(f.Make({"a.jpg", "b.jpg"}));
    TSaveJob job(doc.Plan(player), Q(album));
    bool finished = false, ok = false;
    QObject::connect(&job, &TSaveJob::Finished, [&](bool success, const QString&) { finished = true, ok = success; });
    job.Start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(ok);
    TMakerDocument back;
    back.OpenAlbum(Q(album));
    EXPECT_EQ(back.Photos().size(), 2);

    EXPECT_EQ(dispositions(), before);
}

// Thumbnails come from the worker thread, upright, and reach the model by posting.
TEST(ThumbnailLoader, DeliversUprightThumbnailsOnTheUiThread)
{
    TTempDir dir;
    // 40 x 20, left half red, right half blue; one stored lying on its side (6: turn
    // clockwise to view), so its thumbnail must stand, red on top.
    TBitmap b = testjpeg::Solid(40, 20, 0xFF0000FFu);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            b.Pixels[size_t(y * 40 + x)] = 0xFFFF0000u;
    WriteBytes(dir / "flat.jpg", testjpeg::Encode(b, testjpeg::TKind::Rgb, 95));
    WriteBytes(dir / "side.jpg", testjpeg::Encode(b, testjpeg::TKind::Rgb, 95, false, testjpeg::ExifOrientation(6)));
    WriteBytes(dir / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    // The same picture as a PNG and as a HEIC made from it (other kinds are decoded whole).
    ASSERT_TRUE(ToQImage(b).save(Q(dir / "flat.png")));
    ASSERT_EQ(RunProgram("/usr/bin/heif-enc", {"heif-enc", "-q", "95", "flat.png", "-o", "flat.heic"}, dir.Path()).status, 0);

    TThumbnailLoader loader(QSize(160, 120));
    std::map<QString, QImage> got;
    QObject::connect(&loader, &TThumbnailLoader::ThumbnailReady, [&](const QString& path, const QImage& image) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        got[QFileInfo(path).fileName()] = image;
    });
    loader.Request({Q(dir / "flat.jpg"), Q(dir / "side.jpg"), Q(dir / "broken.jpg"), Q(dir / "flat.png"),
                    Q(dir / "flat.heic")});
    while (got.size() < 5)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(got["broken.jpg"].isNull());
    const QImage flat = got["flat.jpg"], side = got["side.jpg"];
    ASSERT_EQ(flat.size(), QSize(40, 20)); // fits the box: kept at its size
    ASSERT_EQ(side.size(), QSize(20, 40));
    auto reddish = [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; };
    EXPECT_TRUE(reddish(flat.pixel(5, 10)));
    EXPECT_TRUE(reddish(side.pixel(10, 5)));
    EXPECT_FALSE(reddish(side.pixel(10, 35)));
    for (const char* other : {"flat.png", "flat.heic"}) {
        const QImage image = got[other];
        ASSERT_EQ(image.size(), QSize(40, 20)) << other;
        EXPECT_TRUE(reddish(image.pixel(5, 10))) << other;
        EXPECT_FALSE(reddish(image.pixel(35, 10))) << other;
    }
}

// The selected photo's large picture goes before the thumbnails not yet begun, and a
// newer one replaces it while it waits. The first thumbnail is a pipe, so the worker is
// known to be inside it (its open returns) until the test writes the photo through.
TEST(ThumbnailLoader, TheLargePictureGoesFirstAndTheNewestReplacesIt)
{
    TTempDir dir;
    const std::string pipe = dir / "pipe.jpg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const char* name : {"t1.jpg", "t2.jpg", "large1.jpg", "large2.jpg"})
        WriteBytes(dir / name, SolidJpeg(0x336699u));

    TThumbnailLoader loader(QSize(160, 120));
    QStringList got;
    QObject::connect(&loader, &TThumbnailLoader::ThumbnailReady,
                     [&](const QString& path, const QImage&) { got.append(QFileInfo(path).fileName()); });
    QObject::connect(&loader, &TThumbnailLoader::LargeReady, [&](const QString& path, const QImage& image) {
        EXPECT_FALSE(image.isNull());
        got.append("large " + QFileInfo(path).fileName());
    });
    loader.Request({Q(pipe), Q(dir / "t1.jpg"), Q(dir / "t2.jpg")});
    const int writer = open(pipe.c_str(), O_WRONLY); // returns once the worker opened it
    ASSERT_GE(writer, 0);
    loader.RequestLarge(Q(dir / "large1.jpg"), QSize(300, 200));
    loader.RequestLarge(Q(dir / "large2.jpg"), QSize(300, 200));
    const std::vector<uint8_t> photo = SolidJpeg(0x996633u);
    ASSERT_EQ(write(writer, photo.data(), photo.size()), ssize_t(photo.size()));
    close(writer);
    while (got.size() < 4)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(got.join(", ").toStdString(), "pipe.jpg, large large2.jpg, t1.jpg, t2.jpg");
}

} // namespace
