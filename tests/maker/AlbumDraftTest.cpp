// The maker's draft against a crash: every field of the document comes back as it was,
// and bytes that are no draft (damaged, cut, tampered with) are refused with a reason,
// never half taken up.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

#include "AlbumDraft.h"

namespace {

// Every field is set away from its default so that a field lost or changed between DraftBytes and
// ReadDraft shows as a mismatch: text outside ASCII (an accented word, an emoji beyond the 16-bit
// range), a newline, a path with a space, two photos with different kinds and facts, and orders
// that differ from each other.
TAlbumDraft SampleDraft()
{
    TAlbumDraft d;
    TMakerPhoto a{.Path = "/photos/b 2.jpg", .Bytes = 123456, .Show = {}, .Facts = {TPhotoKind::Jpeg, 4000, 3000, true}};
    a.Show.HoldMs = 2500;
    a.Show.Caption.Text = "Garden, \u00e9t\u00e9";
    a.Show.Name = "IMG_0002.JPG";
    TMakerPhoto b{.Path = "/photos/a.heic", .Bytes = 7, .Show = {}, .Facts = {TPhotoKind::Heif, 10, 20, false}};
    d.Photos = {a, b};
    d.Settings.Title = "Summer \U0001F33B";
    d.Settings.Description = "Two lines\nof text";
    d.Settings.IntervalMs = 6500;
    d.Settings.PhotoOrder = poBackward;
    d.Settings.EffectOrder = poForward;
    d.Settings.Effects = {3, 5, 35};
    d.Settings.MusicPath = "/music/tune.mid";
    d.Settings.FitToMusic = true;
    d.Settings.PhotoSize = {1920, 1080};
    d.FileName = "/albums/summer";
    d.MusicName = "Tune.MID";
    // Milliseconds and UTC are both set, so a round trip that drops sub-seconds or the time zone
    // fails the comparison below.
    d.Changed = QDateTime(QDate(2026, 7, 1), QTime(12, 30, 5, 250), Qt::UTC);
    return d;
}

} // namespace

TEST(AlbumDraft, EveryFieldComesBack)
{
    const TAlbumDraft d = SampleDraft();
    const TAlbumDraft back = ReadDraft(DraftBytes(d));
    ASSERT_EQ(back.Photos.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.Photos[i].Path, d.Photos[i].Path);
        EXPECT_EQ(back.Photos[i].Bytes, d.Photos[i].Bytes);
        // Show and Settings compare with their own operator==, while Facts is checked member by
        // member.
        EXPECT_EQ(back.Photos[i].Show, d.Photos[i].Show);
        EXPECT_EQ(back.Photos[i].Facts.Kind, d.Photos[i].Facts.Kind);
        EXPECT_EQ(back.Photos[i].Facts.Width, d.Photos[i].Facts.Width);
        EXPECT_EQ(back.Photos[i].Facts.Height, d.Photos[i].Facts.Height);
        EXPECT_EQ(back.Photos[i].Facts.SrgbJpeg, d.Photos[i].Facts.SrgbJpeg);
    }
    EXPECT_EQ(back.Settings, d.Settings);
    EXPECT_EQ(back.FileName, d.FileName);
    EXPECT_EQ(back.MusicName, d.MusicName);
    EXPECT_EQ(back.Changed, d.Changed);

    // No photos, no effects: still a draft.
    TAlbumDraft empty;
    // Clearing the effects checks that an empty list is written and read back rather than refused,
    // along with an empty photo list.
    empty.Settings.Effects.clear();
    EXPECT_TRUE(ReadDraft(DraftBytes(empty)).Photos.isEmpty());
}

TEST(AlbumDraft, DamagedBytesAreRefusedWithAReason)
{
    // The sample draft parsed back into JSON is the base that each case changes in one place only.
    const QJsonObject good = QJsonDocument::fromJson(DraftBytes(SampleDraft())).object();
    // Copies the good object, applies one change and serialises it again, so every case is a valid
    // draft except for that change.
    auto with = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject o = good;
        change(o);
        return QJsonDocument(o).toJson();
    };
    // toObject() returns a copy of the nested "settings" object, so the edited copy has to be
    // stored back under "settings" for the change to take effect.
    auto settings = [&](const char* key, QJsonValue v) {
        return with([=](QJsonObject& o) {
            QJsonObject s = o["settings"].toObject();
            s[key] = v;
            o["settings"] = s;
        });
    };
    const QByteArray whole = DraftBytes(SampleDraft());
    // "shows" holds the photos' show settings as one string; halving it gives settings that are
    // cut short inside otherwise valid JSON.
    const QString shows = good["shows"].toString();
    struct TCase {
        const char* what;
        QByteArray bytes;
        const char* reason; // a part of the message
    };
    const TCase cases[] = {
        {"nothing", "", "not readable"},
        {"cut short", whole.left(whole.size() / 2), "not readable"},
        {"a list, no object", "[1,2]", "holds no album"},
        {"a later version", with([](QJsonObject& o) { o["quillaneMakerDraft"] = 2; }), "later version"},
        {"no photos", with([](QJsonObject& o) { o.remove("photos"); }), "\"photos\""},
        {"a photo path of a number", with([](QJsonObject& o) {
             // Each level is a copy that is edited and then stored back, the same as in the
             // settings helper.
             QJsonArray a = o["photos"].toArray();
             QJsonObject p = a[0].toObject();
             p["path"] = 5;
             a[0] = p;
             o["photos"] = a;
         }), "\"path\""},
        {"an interval past the format", settings("intervalMs", 70000), "\"intervalMs\""},
        {"a fractional interval", settings("intervalMs", 1.5), "\"intervalMs\""},
        {"a play order of 7", settings("photoOrder", 7), "\"photoOrder\""},
        {"transition 36", settings("effects", QJsonArray{1, 36}), "transitions"},
        {"transitions twice", settings("effects", QJsonArray{4, 4}), "transitions"},
        {"photo settings cut", with([&](QJsonObject& o) { o["shows"] = shows.left(shows.size() / 2); }), "settings"},
        {"photo settings for one photo too many", with([](QJsonObject& o) {
             // Dropping the last photo leaves "shows" with settings for one more photo than the
             // list has.
             QJsonArray a = o["photos"].toArray();
             a.removeLast();
             o["photos"] = a;
         }), "settings"},
    };
    // Each case must throw EDraftError; if ReadDraft returns at all, the case fails as taken. The
    // reason only has to appear somewhere in the message.
    for (const TCase& c : cases) {
        try {
            ReadDraft(c.bytes);
            ADD_FAILURE() << c.what << ": taken";
        } catch (const EDraftError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
}
