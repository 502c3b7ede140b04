#pragma once
#include <QObject>
#include <atomic>
#include <thread>

#include "AlbumCreator.h"
#include "Mailbox.h"

// Writes one album with the shared writer on a thread of its own. Progress and the end
// are posted to the UI thread; the worker never waits for it, so destroying the job
// (cancel, then join) can never deadlock.
class TSaveJob : public QObject {
    Q_OBJECT
public:
    TSaveJob(TAlbumPlan plan, QString path, QObject* parent = nullptr);
    ~TSaveJob() override; // cancels and waits for the worker
    void Start();
    void Cancel() { m_cancel = true; }
    const QString& Path() const { return m_path; }

signals:
    // `done` of `total` steps: checking every photo, then writing every photo.
    void Progress(int done, int total);
    // ok; otherwise `error` says why (empty when cancelled). No file is left on failure.
    void Finished(bool ok, const QString& error);

private:
    TAlbumPlan m_plan;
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
