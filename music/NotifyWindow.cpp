#include "NotifyWindow.h"

#include <QCoreApplication>
#include <QEvent>

#include "NoticeEvent.h"

TNotifyWindow::TNotifyWindow(std::function<void()> handler)
    : m_handler(std::move(handler)), m_sink(std::make_shared<TNotifySink>())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    std::lock_guard<std::mutex> lock(m_sink->m_mutex);
    m_sink->m_window = this;
}

TNotifyWindow::~TNotifyWindow()
{
    std::lock_guard<std::mutex> lock(m_sink->m_mutex);
    m_sink->m_window = nullptr;
    // ~QObject then removes the notices still queued for this window.
}

bool TNotifyWindow::event(QEvent* e)
{
    // Ordered after the sink's Post that made the event (see TNotifySink::Post).
    { std::lock_guard<std::mutex> lock(m_sink->m_mutex); }
    if (e->type() != NoticeEventType)
        return QObject::event(e);
    m_handler();
    return true;
}
