#include "NotifySink.h"

#include <QMetaObject>
#include <QObject>

TNotifySink::TNotifySink(QObject* receiver, std::function<void()> handler)
    : m_receiver(receiver), m_handler(std::move(handler))
{
}

void TNotifySink::Post()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_receiver)
        return;
    // The functor holds a copy of the handler; Qt drops it unrun if the receiver dies.
    QMetaObject::invokeMethod(m_receiver, m_handler, Qt::QueuedConnection);
}

void TNotifySink::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiver = nullptr;
    m_handler = nullptr;
}
