#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "NotifySink.h"

// The player's hidden window: every notice posted to it through its sink runs the
// handler on the thread the window lives on (the UI thread). Destroying it detaches the
// sink and drops the notices still queued.
class TNotifyWindow final : public QObject {
public:
    explicit TNotifyWindow(std::function<void()> handler);
    ~TNotifyWindow() override;

    const std::shared_ptr<TNotifySink>& Sink() const { return m_sink; }

protected:
    bool event(QEvent* e) override;

private:
    std::function<void()> m_handler;
    std::shared_ptr<TNotifySink> m_sink;
};
