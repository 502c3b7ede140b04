/*
 * Each Keep queues one job stamped with the current Drop count, replacing any job not yet begun.
 * The worker serializes it outside the lock, then writes only if no Drop came since. Write
 * failures reach the UI thread through the mailbox as Failed signals.
 */
#include "DraftKeeper.h"

TDraftKeeper::TDraftKeeper(const QString& folder, QObject* parent)
    : QObject(parent), m_file(folder),
      m_failures(this,
                 [this](std::vector<QString>& reasons) {
                     for (const QString& r : reasons)
                         emit Failed(r);
                 }),
      m_worker([this](std::pair<uint64_t, TAlbumDraft> job) {
          const QByteArray bytes = DraftBytes(job.second);
          std::lock_guard lock(m_fileMutex);
          if (job.first != m_dropped)
              return;
          if (const QString failure = m_file.Write(bytes); !failure.isEmpty())
              m_failures.Put(failure);
      })
{
}

void TDraftKeeper::Keep(TAlbumDraft draft)
{
    uint64_t dropped;
    {
        std::lock_guard lock(m_fileMutex);
        dropped = m_dropped;
    }
    m_worker.Edit([&](auto& jobs) {
        jobs.clear(); // only the newest counts
        jobs.emplace_back(dropped, std::move(draft));
    });
}

void TDraftKeeper::Drop()
{
    m_worker.Edit([](auto& jobs) { jobs.clear(); });
    std::lock_guard lock(m_fileMutex);
    // Done under the mutex each write holds, so a write under way finishes first and its file is
    // then removed.
    ++m_dropped;
    m_file.Remove();
}
