// The maker's worker threads without a window: the photo intake and the save job hand
// their results to the UI thread in order, and a cancelled save or video export leaves
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QThread>

#include "../album/AlbumTestUtil.h"
#include "AlbumDraft.h"
#include "AlbumReader.h"
#include "DraftKeeper.h"
#include "PhotoIntake.h"
#include "SaveJob.h"

namespace {

void ServeUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(PhotoIntake, ExaminesRequestsInOrderOnTheUiThread)
{
    TTempDir dir;
    WriteBytes(dir / "a.jpg", SolidJpeg(0x112233u));
    WriteBytes(dir / "b.txt", {'b'});
    std::filesystem::create_directories(dir / "f/sub");
    WriteBytes(dir / "f/IMG_10.jpg", SolidJpeg(0x445566u));
    WriteBytes(dir / "f/IMG_9.JPG", SolidJpeg(0x778899u));
    WriteBytes(dir / "f/sub/a.jpg", SolidJpeg(0x778899u));
    WriteBytes(dir / "f/notes.txt", {'n'}); // not a photo's name: not even looked at
    TPhotoIntake intake;
    std::vector<std::pair<QStringList, int>> got;
    QObject::connect(&intake, &TPhotoIntake::Examined, [&](const TMakerDocument::TIntake& in, int row) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        QStringList names;
        for (const TMakerPhoto& p : in.Photos)
            names.append(QFileInfo(p.Path).fileName());
        for (const TMakerDocument::TRefusal& r : in.Refused)
            names.append("refused " + QFileInfo(r.Path).fileName());
        got.emplace_back(names, row);
    });
    intake.Examine({QString::fromStdString(dir / "a.jpg"), QString::fromStdString(dir / "b.txt")}, 4);
    intake.Examine({QString::fromStdString(dir / "f")}, -1);
    ServeUntil([&] { return got.size() == 2; });
    EXPECT_EQ(got[0].first, (QStringList{"a.jpg", "refused b.txt"}));
    EXPECT_EQ(got[0].second, 4);
    // The whole folder tree, by path as people read numbers.
    EXPECT_EQ(got[1].first, (QStringList{"IMG_9.JPG", "IMG_10.jpg", "a.jpg"}));
    EXPECT_EQ(got[1].second, -1);
}

struct TSaveFixture {
    TTempDir dir;
    TAlbumPlan plan;
    TSaveFixture()
    {
        WriteBytes(dir / "player", FakePlayer(500));
        plan.Player = dir / "player";
        plan.Effects = {1};
        for (int i = 0; i < 3; ++i) {
            WriteBytes(dir / ("p" + std::to_string(i) + ".jpg"), SolidJpeg(0x102030u * uint32_t(i + 1)));
            plan.Photos.push_back(dir / ("p" + std::to_string(i) + ".jpg"));
        }
    }
};

TEST(SaveJob, ReportsProgressThenTheEnd)
{
    TSaveFixture f;
    TSaveJob job(f.plan, QString::fromStdString(f.dir / "album"));
    std::vector<int> done;
    bool finished = false, ok = false;
    QObject::connect(&job, &TSaveJob::Progress, [&](int d, int total) {
        EXPECT_EQ(total, 6); // checking and writing each of 3 photos
        EXPECT_FALSE(finished);
        done.push_back(d);
    });
    QObject::connect(&job, &TSaveJob::Finished, [&](bool success, const QString& error) {
        finished = true;
        ok = success;
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    job.Start();
    ServeUntil([&] { return finished; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ReadAlbum(TAlbumFile(f.dir / "album")).Photos.size(), 3u);
}

TEST(SaveJob, CancelledOrFailedLeavesNoFile)
{
    for (const bool cancel : {true, false}) {
        TSaveFixture f;
        if (!cancel)
            WriteBytes(f.plan.Photos[1], {'n', 'o'});
        const size_t before = size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}));
        TSaveJob job(f.plan, QString::fromStdString(f.dir / "album"));
        bool finished = false, ok = true;
        QString error;
        QObject::connect(&job, &TSaveJob::Finished, [&](bool success, const QString& e) {
            finished = true, ok = success, error = e;
        });
        if (cancel)
            job.Cancel();
        job.Start();
        ServeUntil([&] { return finished; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.isEmpty(), cancel) << error.toStdString(); // a cancel is no error
        if (!cancel) {
            EXPECT_TRUE(error.contains("p1.jpg is not a JPEG")) << error.toStdString();
        }
        EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {})), before);
    }
}

// A show fitted to its music is fitted as the album is written, by the same rule as
// `create --fit-to-music`: holds of 1000, 2000 and 1000 ms with transition 5 (1000 ms,
// then 1040) against a 12 s piece leave 99 ticks shared 1:2:1, so 2500, 4900 and 2500 ms.
// Music too short for the photos fails the save with the reason and leaves no file.
TEST(SaveJob, FitsTheShowToItsMusic)
{
    for (const int photos : {3, 12}) {
        TSaveFixture f;
        WriteBytes(f.dir / "tune.mid", TwelveSecondMidi());
        f.plan.MusicPath = f.dir / "tune.mid";
        f.plan.Effects = {5};
        f.plan.EffectOrder = poForward;
        f.plan.Photos.resize(size_t(photos), f.plan.Photos[0]);
        TShowSection& show = f.plan.Show.emplace();
        show.FitToMusic = true;
        show.Photos.resize(size_t(photos));
        show.Photos[1].HoldMs = 2000;
        for (TShowPhoto& p : show.Photos)
            p.HoldMs = p.HoldMs ? p.HoldMs : 1000;
        TSaveJob job(f.plan, QString::fromStdString(f.dir / "album"));
        bool finished = false, ok = false;
        QString error;
        QObject::connect(&job, &TSaveJob::Finished, [&](bool success, const QString& e) {
            finished = true, ok = success, error = e;
        });
        job.Start();
        ServeUntil([&] { return finished; });
        if (photos == 12) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains("cannot fit the show to the music: the music (12.0 s) is shorter"))
                << error.toStdString();
            EXPECT_FALSE(std::filesystem::exists(f.dir / "album"));
            continue;
        }
        ASSERT_TRUE(ok) << error.toStdString();
        const TAlbumContents album = ReadAlbum(TAlbumFile(f.dir / "album"));
        ASSERT_TRUE(album.Show);
        std::vector<uint32_t> holds;
        for (const TShowPhoto& p : album.Show->Photos)
            holds.push_back(p.HoldMs);
        EXPECT_EQ(holds, (std::vector<uint32_t>{2500, 4900, 2500}));
        EXPECT_TRUE(album.Show->FitToMusic);
    }
}

// How an export ran to its end: what it reported, and whether it succeeded.
struct TJobRun {
    std::vector<int> done;
    int total = 0;
    bool ok = false;
    QString error;
};

// Starts `job`, cancelled first when asked, and serves the events until it ends.
TJobRun RunToTheEnd(TSaveJob& job, bool cancel)
{
    TJobRun run;
    bool finished = false;
    QObject::connect(&job, &TSaveJob::Progress, [&](int d, int t) {
        EXPECT_FALSE(finished);
        run.done.push_back(d);
        run.total = t;
    });
    QObject::connect(&job, &TSaveJob::Finished, [&](bool success, const QString& e) {
        finished = true, run.ok = success, run.error = e;
    });
    if (cancel)
        job.Cancel();
    job.Start();
    ServeUntil([&] { return finished; });
    return run;
}

// A video of a tiny album: three 16 x 12 photos, 100 ms apart, one transition.
TEST(SaveJob, ExportsAVideoOrLeavesNothing)
{
    enum TEnd { Done, Cancelled, Failed };
    const struct {
        const char* output;
        TEnd end;
    } cases[] = {{"show.mkv", Done}, {"show.mp4", Done}, {"show.mkv", Cancelled}, {"show.avi", Failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + std::to_string(int(c.end)));
        TSaveFixture f;
        f.plan.Interval = 100;
        CreateAlbum(f.plan, f.dir / "album");
        const size_t before = size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}));
        TVideoJob v;
        v.Album = f.dir / "album";
        v.Output = f.dir / c.output;
        v.Width = 64;
        v.Height = 48;
        v.Seed = 7;
        v.Lossless = v.Output.ends_with(".mkv");
        TSaveJob job(v);
        const auto [done, total, ok, error] = RunToTheEnd(job, c.end == Cancelled);
        EXPECT_EQ(ok, c.end == Done) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.end != Failed);
        const size_t after = size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}));
        if (c.end == Done) {
            // Every frame counted once, in order, up to the whole.
            ASSERT_FALSE(done.empty());
            EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
            EXPECT_EQ(done.back(), total);
            EXPECT_EQ(int(done.size()), total);
            EXPECT_GT(std::filesystem::file_size(v.Output), 0u);
            EXPECT_EQ(after, before + 1); // the video and no temporary beside it
        } else {
            EXPECT_FALSE(std::filesystem::exists(v.Output));
            EXPECT_EQ(after, before);
        }
        if (c.end == Failed) {
            EXPECT_TRUE(error.contains(".avi")) << error.toStdString();
        }
    }
}

} // namespace

namespace {

TAlbumDraft LargeDraft(const QString& title)
{
    TAlbumDraft d;
    d.Settings.Title = title;
    for (int i = 0; i < 2000; ++i)
        d.Photos.append(TMakerPhoto{.Path = QString("/photos/IMG_%1.JPG").arg(i), .Bytes = 1, .Show = {}, .Facts = {}});
    return d;
}

QString DraftTitle(const QString& folder)
{
    QFile f(folder + '/' + QCoreApplication::applicationName() + "-recovery.json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    try {
        return ReadDraft(f.readAll()).Settings.Title;
    } catch (const EDraftError&) {
        return "damaged";
    }
}

// A web page of the same tiny album: written whole, or not at all.
TEST(SaveJob, ExportsAWebPageOrLeavesNothing)
{
    enum TEnd { Done, Cancelled, Failed };
    const struct {
        const char* output;
        TEnd end;
    } cases[] = {{"show.html", Done}, {"show.html", Cancelled}, {"no-such-folder/show.html", Failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + std::to_string(int(c.end)));
        TSaveFixture f;
        CreateAlbum(f.plan, f.dir / "album");
        const size_t before = size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}));
        TSaveJob job(TWebPageJob{f.dir / "album", f.dir / c.output, {}});
        const auto [done, total, ok, error] = RunToTheEnd(job, c.end == Cancelled);
        EXPECT_EQ(ok, c.end == Done) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.end != Failed);
        const size_t after = size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}));
        if (c.end == Done) {
            EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4})); // the music, then each of 3 photos
            EXPECT_EQ(total, 4);
            const std::vector<uint8_t> page = ReadBytes(f.dir / c.output);
            const std::string text(page.begin(), page.end());
            EXPECT_TRUE(text.starts_with("<!DOCTYPE html>"));
            EXPECT_NE(text.find("id=\"photo-2\""), std::string::npos);
            EXPECT_EQ(after, before + 1); // the page and no temporary beside it
        } else {
            EXPECT_EQ(after, before);
        }
        if (c.end == Failed)
            EXPECT_TRUE(error.contains("no-such-folder")) << error.toStdString();
    }
}

} // namespace

// The draft is written on the worker, the newest one last; a Drop wins over a write
// that is under way or waiting, so a closed album is never offered again.
TEST(DraftKeeper, KeepsTheNewestAndADropLeavesNone)
{
    TTempDir dir;
    const QString folder = QString::fromStdString(dir / "config");
    {
        TDraftKeeper keeper(folder);
        for (int i = 0; i < 5; ++i)
            keeper.Keep(LargeDraft(QString("v%1").arg(i)));
        while (DraftTitle(folder) != "v4") // a write that never comes hangs here: the fault
            QThread::yieldCurrentThread();
        for (int round = 0; round < 20; ++round) {
            keeper.Keep(LargeDraft("late"));
            if (round % 2)
                QThread::yieldCurrentThread(); // now and then the write is under way
            keeper.Drop();
            EXPECT_EQ(DraftTitle(folder), "") << "round " << round;
        }
    } // joined: a write under way at the last Drop is done
    EXPECT_EQ(DraftTitle(folder), "");
    EXPECT_TRUE(QDir(folder).entryList({"*.json"}, QDir::Files).isEmpty());
}
