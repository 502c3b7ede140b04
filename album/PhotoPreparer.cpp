#include "PhotoPreparer.h"

#include <exception>
#include <utility>

TPhotoPreparer::TPhotoPreparer(TFit fit) : m_fit(std::move(fit)), m_worker([this] { Run(); }) {}

TPhotoPreparer::~TPhotoPreparer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_cancel = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void TPhotoPreparer::Prepare(int32_t index)
{
    {
        std::lock_guard lock(m_mutex);
        if (index == m_wanted && (m_busy == index || m_ready == index))
            return;
        m_wanted = index;
        if (m_busy >= 0 && m_busy != index)
            m_cancel = true;
        if (m_ready != index)
            m_ready = -1;
    }
    m_wake.notify_one();
}

bool TPhotoPreparer::Take(int32_t index, TPreparedPhoto& photo)
{
    std::unique_lock lock(m_mutex);
    // The photo asked for is the one the worker does now or next: wait for it.
    if (index >= 0 && m_wanted == index)
        m_done.wait(lock, [&] { return m_wanted != index || m_ready == index; });
    if (index >= 0 && m_ready == index) {
        std::swap(photo, m_photo);
        m_ready = -1;
        m_wanted = -1;
        return true;
    }
    // A step elsewhere: what was in progress is of no use now.
    m_wanted = -1;
    if (m_busy >= 0)
        m_cancel = true;
    return false;
}

int32_t TPhotoPreparer::Wanted() const
{
    std::lock_guard lock(m_mutex);
    return m_wanted;
}

void TPhotoPreparer::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quit || (m_wanted >= 0 && m_ready != m_wanted); });
        if (m_quit)
            return;
        const int32_t index = m_wanted;
        m_busy = index;
        m_cancel = false;
        TPreparedPhoto photo = std::move(m_photo); // an old photo's storage is used again
        m_ready = -1;
        lock.unlock();
        bool ok = false;
        try {
            ok = m_fit(index, photo, m_cancel);
        } catch (const std::exception&) {
            ok = false; // dropped or broken: a step to it decodes as usual and reports
        }
        lock.lock();
        m_busy = -1;
        // The storage stays for the next photo, whatever became of this one.
        m_photo = std::move(photo);
        if (ok && m_wanted == index && !m_quit) {
            m_ready = index;
        } else if (m_wanted == index) {
            m_wanted = -1; // not to be tried again until asked
        }
        m_done.notify_all();
    }
}
