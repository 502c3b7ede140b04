// The maker's worker threads without a window: the photo intake and the save job hand
// their results to the UI thread in order, and a cancelled save leaves nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include "../album/AlbumTestUtil.h"
#include "AlbumReader.h"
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
        for (const QString& r : in.Refused)
            names.append("refused " + QFileInfo(r).fileName());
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
        WriteBytes(dir / "player", FakeProgram(500));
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
        if (!cancel)
            EXPECT_TRUE(error.contains("p1.jpg is not a JPEG")) << error.toStdString();
        EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {})), before);
    }
}

} // namespace
