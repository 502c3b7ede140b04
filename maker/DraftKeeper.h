#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "AlbumDraft.h"
#include "Mailbox.h"
#include "RecoveryFile.h"
#include "WorkQueue.h"

// Keeps the draft of the album being made in a recovery file, written on a thread of
// its own (a large album's draft takes tens of milliseconds to write), newest first:
// a draft not yet begun is replaced by a newer one. Drop removes the draft for good
// before it returns, even while a write is under way: that write is then not kept.
// The worker never waits for the UI thread; a failure to write comes back by posting.
class TDraftKeeper : public QObject {
    Q_OBJECT
public:
    // In `folder`: see TRecoveryFile.
    explicit TDraftKeeper(const QString& folder, QObject* parent = nullptr);

    // What a maker that stopped left; EDraftError for one that cannot be read.
    std::optional<TAlbumDraft> Left() const { return m_file.Left(); }
    void Keep(TAlbumDraft draft);
    void Drop();

signals:
    // The draft could not be written; `reason` says why.
    void Failed(const QString& reason);

private:
    TRecoveryFile m_file;
    std::mutex m_fileMutex;  // over each write and removal of the file
    uint64_t m_dropped = 0;  // Drops so far; a write posted before the last one is void. Under m_fileMutex.
    TMailbox<QString> m_failures;
    TWorkQueue<std::pair<uint64_t, TAlbumDraft>> m_worker; // after what its jobs use
};
