#pragma once
#include <QObject>
#include <atomic>
#include <thread>

#include <functional>

#include "AlbumCreator.h"
#include "Mailbox.h"
#include "VideoExport.h"
#include "WebPageExport.h"

// Writes one file (an album, or a video or web page of one) on a thread of its own. Progress and
// the end are posted to the UI thread; the worker never waits for it, so destroying the
// job (cancel, then join) can never deadlock.
class TSaveJob : public QObject {
    Q_OBJECT
public:
    // The work on the worker: reports (done, total) as it goes, polls cancel, returns
    // false when cancelled, throws with a message on failure, and leaves no file then.
    using TWork = std::function<bool(const std::function<void(int, int)>& progress, const std::atomic<bool>& cancel)>;

    // Writes the album of `plan` to `path`.
    TSaveJob(TAlbumPlan plan, QString path, QObject* parent = nullptr);
    // Exports the video `job` describes (to job.Output); progress counts frames.
    TSaveJob(TVideoJob job, QObject* parent = nullptr);
    // Writes the web page `job` describes (to job.Output); progress counts the music,
    // then each photo.
    TSaveJob(TWebPageJob job, QObject* parent = nullptr);
    ~TSaveJob() override; // cancels and waits for the worker
    void Start();
    void Cancel() { m_cancel = true; }
    const QString& Path() const { return m_path; }

signals:
    // `done` of `total` steps: for an album checking every photo, then writing every
    // photo; for a video its frames; for a web page its music, then its photos.
    void Progress(int done, int total);
    // ok; otherwise `error` says why (empty when cancelled). No file is left on failure.
    void Finished(bool ok, const QString& error);

private:
    TSaveJob(TWork work, QString path, QObject* parent);

    TWork m_work;
    QString m_path;
    std::atomic<bool> m_cancel{false};
    // Progress (done, total), then the end: finished set, with `error`.
    struct TNews {
        int done = 0, total = 0;
        bool finished = false, ok = false;
        QString error;
    };
    TMailbox<TNews> m_news;
    std::thread m_thread;
};
