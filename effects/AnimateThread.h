#pragma once
#include <atomic>

#include "WorkerThread.h"

class TCustomEffect;

// Paces one transition: hands a frame to the UI thread, waits for it, sleeps for the
// rest of the frame period TransitionFrameMs (not at all after a slow frame) and, when
// Progress has reached 100 or the engine is stopping, hands over Finish and ends.
class TAnimateThread : public TWorkerThread {
public:
    explicit TAnimateThread(TCustomEffect& effect);
    ~TAnimateThread() override;

    // Animation threads alive now (tests check that none is left behind).
    static int Alive();

protected:
    void Execute() override;

private:
    TCustomEffect& m_effect;
    static std::atomic<int> s_alive;
};
