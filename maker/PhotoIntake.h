#pragma once
#include <QObject>
#include <utility>

#include "Mailbox.h"
#include "MakerDocument.h"
#include "WorkQueue.h"

// Examines files to be added (is each a JPEG, how large, what is in the folders) on a
// thread of its own, in the order asked, so that adding thousands of photos never
// holds up the window; each result is posted to the UI thread. The worker never waits
// for the UI thread; destroying the intake joins it after the request under way.
class TPhotoIntake : public QObject {
    Q_OBJECT
public:
    explicit TPhotoIntake(QObject* parent = nullptr);
    void Examine(const QStringList& paths, int row);

signals:
    void Examined(const TMakerDocument::TIntake& intake, int row);

private:
    TMailbox<std::pair<TMakerDocument::TIntake, int>> m_results;
    TWorkQueue<std::pair<QStringList, int>> m_worker; // after what its jobs use
};
