#pragma once
#include <functional>
#include <mutex>

class QObject;

// Carries the media device's completion notices from any thread (the audio thread at
// the end of a piece) to a handler on the UI thread, by posting. Detach makes every
// later Post a no-op, so a notice can never reach a player that is being destroyed;
// notices already posted are dropped with their receiver object.
class TNotifySink {
public:
    // `receiver` lives on the UI thread; `handler` runs there, one call per notice.
    TNotifySink(QObject* receiver, std::function<void()> handler);

    void Post();
    void Detach();

private:
    std::mutex m_mutex;
    QObject* m_receiver;
    std::function<void()> m_handler;
};
