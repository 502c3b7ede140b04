#pragma once
#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

// Results from a worker thread to the UI thread. The worker puts each one in under a
// mutex; the first of a batch posts one wake-up to the owner's thread, which takes the
// whole batch. The data itself never travels through Qt's event queue: Debian's Qt is
// not built for ThreadSanitizer, so only a hand-over through our own mutex is seen as
// ordered. The owner must outlive the worker; a wake-up after the owner is gone is
// dropped by Qt.
template <class T>
class TMailbox {
public:
    TMailbox(QObject* owner, std::function<void(std::vector<T>&)> deliver)
        : m_owner(owner), m_deliver(std::move(deliver))
    {
    }

    void Put(T item)
    {
        bool wake;
        {
            std::lock_guard lock(m_mutex);
            wake = m_items.empty();
            m_items.push_back(std::move(item));
        }
        if (wake)
            QMetaObject::invokeMethod(m_owner, [this] { Deliver(); }, Qt::QueuedConnection);
    }

private:
    void Deliver()
    {
        std::vector<T> items;
        {
            std::lock_guard lock(m_mutex);
            items.swap(m_items);
        }
        if (!items.empty())
            m_deliver(items);
    }

    QObject* m_owner;
    std::function<void(std::vector<T>&)> m_deliver;
    std::mutex m_mutex;
    std::vector<T> m_items;
};
