#include "PhotoIntake.h"

TPhotoIntake::TPhotoIntake(QObject* parent)
    : QObject(parent), m_results(this,
                                 [this](std::vector<std::pair<TMakerDocument::TIntake, int>>& results) {
                                     for (const auto& [intake, row] : results)
                                         emit Examined(intake, row);
                                 }),
      m_thread([this] { Run(); })
{
}

TPhotoIntake::~TPhotoIntake()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TPhotoIntake::Examine(const QStringList& paths, int row)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(paths, row);
    }
    m_wake.notify_all();
}

void TPhotoIntake::Run()
{
    for (;;) {
        std::pair<QStringList, int> request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_results.Put({TMakerDocument::Examine(request.first), request.second});
    }
}
