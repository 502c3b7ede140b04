#include "PhotoIntake.h"

TPhotoIntake::TPhotoIntake(QObject* parent) : QObject(parent), m_thread([this] { Run(); }) {}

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
        TMakerDocument::TIntake intake = TMakerDocument::Examine(request.first);
        const int row = request.second;
        QMetaObject::invokeMethod(
            this, [this, intake = std::move(intake), row] { emit Examined(intake, row); }, Qt::QueuedConnection);
    }
}
