#pragma once
#include <QObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Mailbox.h"
#include "MakerDocument.h"

// Examines files to be added (is each a JPEG, how large, what is in the folders) on a
// thread of its own, in the order asked, so that adding thousands of photos never
// holds up the window; each result is posted to the UI thread. The worker never waits
// for the UI thread; destroying the intake joins it after the request under way.
class TPhotoIntake : public QObject {
    Q_OBJECT
public:
    explicit TPhotoIntake(QObject* parent = nullptr);
    ~TPhotoIntake() override;
    void Examine(const QStringList& paths, int row);

signals:
    void Examined(const TMakerDocument::TIntake& intake, int row);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<QStringList, int>> m_queue;
    bool m_stop = false;
    TMailbox<std::pair<TMakerDocument::TIntake, int>> m_results;
    std::thread m_thread;
};
