#pragma once
#include <mutex>

class TNotifyWindow;

// Carries the media device's completion notices from any thread (the audio thread at
// the end of a piece) to the player's hidden notify window on the UI thread, by
// posting. Once the window is gone every Post is a no-op, so a notice can never reach
// a player that is being destroyed.
class TNotifySink {
public:
    void Post();

private:
    friend class TNotifyWindow;
    std::mutex m_mutex;
    TNotifyWindow* m_window = nullptr;
};
