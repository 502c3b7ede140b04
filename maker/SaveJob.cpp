/*
 * Each public constructor wraps its kind of export in a TWork lambda and delegates to the private
 * one, which keeps the work, the path and a mailbox whose batches become Progress and Finished
 * signals. Start runs the work on m_thread, putting progress reports and then one final report
 * into m_news. The destructor sets m_cancel and joins, so the lambdas that capture this stay valid
 * while the thread runs.
 */
#include "SaveJob.h"

#include "MusicFit.h"
#include "MusicSource.h"

TSaveJob::TSaveJob(TWork work, QString path, QObject* parent)
    : QObject(parent), m_work(std::move(work)), m_path(std::move(path)), m_news(this, [this](std::vector<TNews>& news) {
          for (const TNews& n : news) {
              if (n.finished)
                  emit Finished(n.ok, n.error);
              else
                  emit Progress(n.done, n.total);
          }
      })
{
}

TSaveJob::TSaveJob(TAlbumPlan plan, QString path, QObject* parent)
    : TSaveJob(
          [plan = std::move(plan), file = path.toStdString()](const std::function<void(int, int)>& progress,
                                                              const std::atomic<bool>& cancel) {
              // Each photo counts twice, once checked and once written: 10 photos give a total of
              // 20.
              const int total = int(plan.Photos.size()) * 2;
              try {
                  TAlbumPlan album = plan;
                  // Measured here, on the worker: decoding music to its end takes a while.
                  if (album.Show && album.Show->FitToMusic && !album.MusicPath.empty())
                      FitPlanToMusic(album, MusicFileLengthMs(album.MusicPath));
                  CreateAlbum(
                      album, file,
                      [&](const TCreateProgress& p) {
                          // Writing continues from where checking ended: photo 3 written of 10
                          // reports 13 of 20.
                          progress(int(p.Done) + (p.Stage == TCreateProgress::Writing ? int(p.Total) : 0), total);
                      },
                      &cancel);
              } catch (const ECreateCancelled&) {
                  // Cancelling is a false return, not an error, so Finished carries an empty
                  // message; other exceptions reach Start's catch.
                  return false;
              }
              return true;
          },
          path, parent)
{
}

TSaveJob::TSaveJob(TVideoJob job, QObject* parent)
    : TSaveJob(
          [job](const std::function<void(int, int)>& progress, const std::atomic<bool>& cancel) {
              // Planned here too: reading the album's photos and music takes a while.
              TVideoExport video(job);
              return video.Run(
                  [&](const TVideoProgress& p) {
                      // Frame counts fit an int: even the longest album at 120 fps does.
                      progress(int(p.Frame), int(p.FrameCount));
                  },
                  cancel);
          },
          QString::fromStdString(job.Output), parent)
{
}

TSaveJob::TSaveJob(TWebPageJob job, QObject* parent)
    : TSaveJob([job](const std::function<void(int, int)>& progress,
                     const std::atomic<bool>& cancel) { return ExportWebPage(job, progress, &cancel, nullptr); },
               QString::fromStdString(job.Output), parent)
{
}

TSaveJob::~TSaveJob()
{
    // Set before joining so the work sees cancel and returns instead of running on.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TSaveJob::Start()
{
    m_thread = std::thread([this] {
        bool ok = false;
        QString error;
        try {
            ok = m_work([this](int done, int total) { m_news.Put(TNews{done, total, false, false, {}}); }, m_cancel);
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        // Put whether the work returned or threw, so every started job ends with one finished
        // entry.
        m_news.Put(TNews{0, 0, true, ok, error});
    });
}
