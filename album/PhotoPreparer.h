#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "PreparedPhoto.h"

// Fits the photo most likely shown next into a screen-sized frame (and prescales it when
// it moves) on a worker thread (normal priority), so that a step to it paints at once. Give it the fitting work as a
// function; Prepare names the photo, Take collects it. Asking for anything else drops
// the work in progress: the fit function must give up (throw) soon after `cancel` is
// set — the album's fit checks it between bands of rows. The worker never waits for
// its caller, so whoever waits for it (Take of the photo in progress, the destructor)
// waits at most for the rest of that photo, and after a cancel only for one band.
// At most one prepared frame is kept.
class TPhotoPreparer {
public:
    // Makes photo `index` ready in `photo` (whose storage may be that of a photo taken
    // before); false when there is nothing to show for it. Throws when the photo does
    // not decode or `cancel` was set.
    using TFit = std::function<bool(int32_t index, TPreparedPhoto& photo, const std::atomic<bool>& cancel)>;

    explicit TPhotoPreparer(TFit fit);
    ~TPhotoPreparer(); // cancels and ends the worker
    TPhotoPreparer(const TPhotoPreparer&) = delete;
    TPhotoPreparer& operator=(const TPhotoPreparer&) = delete;

    // Starts preparing photo `index` (-1: none), dropping other work and frames. Asking
    // for the photo already prepared or in progress keeps it.
    void Prepare(int32_t index);
    // True, with what was made swapped into `photo`, when photo `index` is prepared; when it
    // is the photo asked for but not ready, first waits for it. Otherwise false, and
    // other work is dropped.
    bool Take(int32_t index, TPreparedPhoto& photo);
    // The photo asked for last (-1 for none).
    int32_t Wanted() const;

private:
    void Run();

    TFit m_fit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the worker sleeps on it for work
    std::condition_variable m_done; // Take sleeps on it for the photo in progress
    std::atomic<bool> m_cancel{false};
    int32_t m_wanted = -1;   // the photo asked for
    int32_t m_busy = -1;     // the photo the worker fits now
    int32_t m_ready = -1;    // the photo in m_photo
    TPreparedPhoto m_photo;
    bool m_quit = false;
    std::thread m_worker; // last: started once everything above exists
};
