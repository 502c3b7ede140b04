#pragma once
#include <functional>

#include "WorkerThread.h"

class TAlbumBrowser;
class TCustomEffect;

// Moves the album on by itself: counts a photo's hold (PhotoHoldTicks: its own from the
// album's show section, or the interval) down in ticks of
// SlideShowTickMs on its own thread, holding the count while a transition runs, and
// hands each step to the UI thread, where it cannot overlap the UI thread's own moves,
// paints and commands.
class TSlideShowThread final : public TWorkerThread {
public:
    // Starts at once.
    TSlideShowThread(TAlbumBrowser& browser, const TCustomEffect& effect);
    ~TSlideShowThread() override;

    // A step that failed (a photo that does not decode) ends the slide show: the thread
    // stops itself and this runs on the UI thread, inside the step's call, before the
    // error goes on to the error box. It must not wait for this thread.
    std::function<void()> OnStepFailed;

protected:
    void Execute() override;

private:
    TAlbumBrowser& m_browser;
    const TCustomEffect& m_effect;
    const int32_t m_firstHold; // the hold of the photo shown at the start
};
