#pragma once
// What the maker's window tests share: serving the event loop until a condition holds,
// and finding a widget by the name assistive tools read.
#include <QCoreApplication>
#include <QWidget>
#include <functional>

// Named apart from the inbox's ServeUntil, which serves only its own queue.
inline void ServeEventsUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// The window's widget of kind T that has `name` for assistive tools; null if none.
template <class T>
T* Named(QWidget& window, const QString& name)
{
    for (T* w : window.findChildren<T*>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}
