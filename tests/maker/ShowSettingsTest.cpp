// The photos' own show settings as the maker edits them: every edit one undoable step
// that undo takes back exactly, and an album saved from them carries them (as the album
// tool reads it) and gives them back on reopening.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "../album/AlbumTestUtil.h"
#include "../album/ToolRun.h"
#include "MakerDocument.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Three 24 x 16 photos.
QStringList ThreePhotos(const TTempDir& dir)
{
    QStringList paths;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteBytes(dir / name, testjpeg::Encode(testjpeg::Solid(24, 16, 0xFF336699u), testjpeg::TKind::Rgb, 90, false));
        paths.append(Q(dir / name));
    }
    return paths;
}

QList<TShowPhoto> Shows(const TMakerDocument& doc)
{
    QList<TShowPhoto> v;
    for (const TMakerPhoto& p : doc.Photos())
        v.append(p.Show);
    return v;
}

std::string Rect(const TShowRect& r)
{
    return std::to_string(r.X) + "," + std::to_string(r.Y) + "," + std::to_string(r.W) + "," + std::to_string(r.H);
}

// The setting one case edits, in words.
using TField = std::function<std::string(const TShowPhoto&)>;
const TField Hold = [](const TShowPhoto& s) { return std::to_string(s.HoldMs); };
const TField Motion = [](const TShowPhoto& s) {
    const char* kinds[] = {"none", "auto", "custom"};
    std::string text = kinds[int(s.Motion.Kind)];
    if (s.Motion.Kind == TMotionKind::Custom)
        text += " " + Rect(s.Motion.From) + " -> " + Rect(s.Motion.To) +
                (s.Motion.Easing == TEasing::Linear ? " linear" : " ease-in-out");
    return text;
};
const TField Place = [](const TShowPhoto& s) { return s.Caption.Place == TCaptionPlace::Top ? "top" : "bottom"; };
const TField Size = [](const TShowPhoto& s) { return std::to_string(s.Caption.SizePermille); };

} // namespace

// Each edit of photos 2 and 0 (given out of order) changes exactly them to the value
// worked out by hand, in one step, leaving photo 1 alone; undo brings back every photo
// as it was (including a photo 0 set apart beforehand), redo the edit.
TEST(ShowSettings, EachEditIsOneStepThatUndoTakesBack)
{
    struct TCase {
        const char* name;
        std::function<void(TMakerDocument&)> before; // sets photo 0 apart from photo 2
        std::function<void(TMakerDocument&, QList<int>)> edit;
        TField field;
        std::string expected;
    };
    const TCase cases[] = {
        {"hold", [](TMakerDocument& d) { d.SetPhotoHold({0}, 1500); },
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoHold(r, 2500); }, Hold, "2500"},
        {"hold back to the interval", [](TMakerDocument& d) { d.SetPhotoHold({0}, 700), d.SetPhotoHold({2}, 900); },
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoHold(r, 0); }, Hold, "0"},
        {"auto motion", [](TMakerDocument&) {},
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoMotionKind(r, TMotionKind::Auto); }, Motion, "auto"},
        // The whole photo to its middle two thirds: 24 / 6 = 4, 16 / 6 = 2.67, 2/3 of 16
        // = 10.67, in whole pixels.
        {"custom motion", [](TMakerDocument& d) { d.SetPhotoMotionKind({0}, TMotionKind::Auto); },
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoMotionKind(r, TMotionKind::Custom); }, Motion,
         "custom 0,0,24,16 -> 4,3,16,11 linear"},
        // For a 16:9 screen: all the width, 24 x 13.5 at y 1.25; its middle two thirds
        // 16 x 9 at (4, 3.5); halves rounded up.
        {"custom motion for a screen", [](TMakerDocument&) {},
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoMotionKind(r, TMotionKind::Custom, {1920, 1080}); }, Motion,
         "custom 0,1,24,14 -> 4,4,16,9 linear"},
        {"easing", [](TMakerDocument& d) { d.SetPhotoMotionKind({0, 2}, TMotionKind::Custom); },
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoEasing(r, TEasing::EaseInOut); }, Motion,
         "custom 0,0,24,16 -> 4,3,16,11 ease-in-out"},
        {"back to no motion, keeping the rectangles",
         [](TMakerDocument& d) { d.SetPhotoMotionKind({0, 2}, TMotionKind::Custom); },
         [](TMakerDocument& d, QList<int> r) {
             d.SetPhotoMotionKind(r, TMotionKind::None);
             d.UndoStack()->undo();
             d.UndoStack()->redo();
         },
         [](const TShowPhoto& s) { return Motion(s) + " " + Rect(s.Motion.To); }, "none 4,3,16,11"},
        {"caption place", [](TMakerDocument& d) { d.SetPhotoCaptionPlace({0}, TCaptionPlace::Top); },
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoCaptionPlace(r, TCaptionPlace::Top); }, Place, "top"},
        {"caption size", [](TMakerDocument& d) { d.SetPhotoCaptionSize({0}, 80); },
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoCaptionSize(r, 120); }, Size, "120"},
        {"caption size past a quarter", [](TMakerDocument&) {},
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoCaptionSize(r, 900); }, Size, "250"},
        {"caption size below 1 %", [](TMakerDocument&) {},
         [](TMakerDocument& d, QList<int> r) { d.SetPhotoCaptionSize(r, 3); }, Size, "10"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        TMakerDocument doc;
        doc.AddPhotos(ThreePhotos(dir));
        c.before(doc);
        const QList<TShowPhoto> was = Shows(doc);
        const int steps = doc.UndoStack()->index();
        c.edit(doc, {2, 0});
        EXPECT_EQ(doc.UndoStack()->index(), steps + 1);
        EXPECT_EQ(c.field(doc.Photos()[0].Show), c.expected);
        EXPECT_EQ(c.field(doc.Photos()[2].Show), c.expected);
        EXPECT_EQ(doc.Photos()[1].Show, was[1]);
        const QList<TShowPhoto> edited = Shows(doc);
        doc.UndoStack()->undo();
        EXPECT_EQ(Shows(doc), was);
        doc.UndoStack()->redo();
        EXPECT_EQ(Shows(doc), edited);
    }
}

// A choice from a list is a step of its own each time (undo goes back one choice), while
// typing a size for the same photos is one step; the rectangles dragged on one photo
// are one step each and leave the others alone.
TEST(ShowSettings, ChoicesAreStepsOfTheirOwnAndTypingMerges)
{
    TTempDir dir;
    TMakerDocument doc;
    doc.AddPhotos(ThreePhotos(dir));
    doc.SetPhotoMotionKind({0, 1}, TMotionKind::Auto);
    doc.SetPhotoMotionKind({0, 1}, TMotionKind::Custom);
    doc.UndoStack()->undo();
    EXPECT_EQ(Motion(doc.Photos()[0].Show), "auto");

    const int steps = doc.UndoStack()->index();
    doc.SetPhotoCaptionSize({1}, 10);
    doc.SetPhotoCaptionSize({1}, 100);
    EXPECT_EQ(doc.UndoStack()->index(), steps + 1);
    EXPECT_EQ(doc.Photos()[1].Show.Caption.SizePermille, 100);

    doc.SetPhotoMotionRects(2, {1, 1, 12, 8}, {10, 6, 12, 8});
    doc.SetPhotoMotionRects(2, {0, 0, 12, 8}, {12, 8, 12, 8});
    EXPECT_EQ(Motion(doc.Photos()[2].Show), "custom 0,0,12,8 -> 12,8,12,8 linear");
    doc.UndoStack()->undo();
    EXPECT_EQ(Motion(doc.Photos()[2].Show), "custom 1,1,12,8 -> 10,6,12,8 linear");
    doc.UndoStack()->undo();
    EXPECT_EQ(Motion(doc.Photos()[2].Show), "none");
    EXPECT_EQ(Motion(doc.Photos()[0].Show), "auto");
}

// Everything set is in the saved album as the album tool reads it, and comes back on
// reopening; with the photos scaled down to half, the rectangles are halved with them
// (a rectangle of the photo as it was would reach past the smaller one).
TEST(ShowSettings, SavedAlbumKeepsThemAndTheToolReadsThem)
{
    TTempDir dir;
    WriteBytes(dir / "player", FakePlayer(4096));
    TMakerDocument doc;
    doc.AddPhotos(ThreePhotos(dir));
    doc.SetPhotoHold({0}, 2500);
    doc.SetPhotoMotionKind({0}, TMotionKind::Auto);
    doc.SetPhotoMotionKind({1}, TMotionKind::Custom);
    doc.SetPhotoEasing({1}, TEasing::EaseInOut);
    doc.SetPhotoCaption({2}, "Grandma");
    doc.SetPhotoCaptionPlace({2}, TCaptionPlace::Top);
    doc.SetPhotoCaptionSize({2}, 120);

    struct TCase {
        const char* name;
        TPhotoSize photoSize;
        QJsonArray from, to;
    };
    const TCase cases[] = {
        {"photos as they are", {}, {0, 0, 24, 16}, {4, 3, 16, 11}},
        // 4,3 .. 20,14 halved: 2,1.5 .. 10,7, so 2,2 .. 10,7
        {"photos halved", {12, 8}, {0, 0, 12, 8}, {2, 2, 8, 5}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMakerSettings s = doc.Settings();
        s.PhotoSize = c.photoSize;
        doc.SetSettings(s);
        const std::string album = dir / (std::string("album-") + std::to_string(c.photoSize.Width));
        CreateAlbum(doc.Plan(dir / "player"), album);

        const TToolResult info = RunProgram(QUILLANE_ALBUM_TOOL, {"quillane-album", "info", "--json", album}, dir.Path());
        ASSERT_EQ(info.status, 0) << info.err;
        const QJsonArray photos =
            QJsonDocument::fromJson(QByteArray::fromStdString(info.out)).object()["show"].toObject()["photos"].toArray();
        ASSERT_EQ(photos.size(), 3);
        EXPECT_EQ(photos[0].toObject()["hold_ms"].toInt(), 2500);
        EXPECT_EQ(photos[0].toObject()["motion"].toString(), "auto");
        const QJsonObject custom = photos[1].toObject()["motion"].toObject();
        EXPECT_EQ(custom["from"].toArray(), c.from);
        EXPECT_EQ(custom["to"].toArray(), c.to);
        EXPECT_EQ(custom["easing"].toString(), "ease-in-out");
        const QJsonObject caption = photos[2].toObject()["caption"].toObject();
        EXPECT_EQ(caption["text"].toString(), "Grandma");
        EXPECT_EQ(caption["place"].toString(), "top");
        EXPECT_DOUBLE_EQ(caption["size"].toDouble(), 0.12);

        TMakerDocument back;
        back.OpenAlbum(Q(album));
        ASSERT_EQ(back.rowCount(), 3);
        for (int i : {0, 2})
            EXPECT_EQ(back.Photos()[i].Show.Motion, doc.Photos()[i].Show.Motion);
        EXPECT_EQ(back.Photos()[0].Show.HoldMs, 2500u);
        EXPECT_EQ(back.Photos()[2].Show.Caption, doc.Photos()[2].Show.Caption);
        auto csv = [](const QJsonArray& a) {
            std::string text;
            for (const QJsonValue& v : a)
                text += (text.empty() ? "" : ",") + std::to_string(v.toInt());
            return text;
        };
        EXPECT_EQ(Motion(back.Photos()[1].Show), "custom " + csv(c.from) + " -> " + csv(c.to) + " ease-in-out");
    }
}
