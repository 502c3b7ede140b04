#include "NotifySink.h"

#include <QCoreApplication>
#include <QEvent>

#include "NoticeEvent.h"
#include "NotifyWindow.h"

void TNotifySink::Post()
{
    // The event is made before the lock is taken, and the window takes the same lock
    // before it looks at the event: that orders the two threads in a way
    // ThreadSanitizer can see (Qt's own locks are invisible to it).
    QEvent* notice = new QEvent(NoticeEventType);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        QCoreApplication::postEvent(m_window, notice);
    else
        delete notice;
}
