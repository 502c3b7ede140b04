#include "SlideShowThread.h"

#include "Inbox.h"
#include "ShowRules.h"
#include "uBrowser.h"
#include "uEffect.h"

TSlideShowThread::TSlideShowThread(TAlbumBrowser& browser, const TCustomEffect& effect)
    : m_browser(browser), m_effect(effect), m_firstHold(browser.HoldTicksOf(browser.CurrentIndex()))
{
    Start();
}

TSlideShowThread::~TSlideShowThread()
{
    Terminate();
    WaitFor();
}

void TSlideShowThread::Execute()
{
    int32_t ticksLeft = m_firstHold;
    while (!Terminated()) {
        // A stop request ends the pause at once, so switching the slide show off
        // never keeps the user waiting for the rest of a tick.
        if (!Pause(SlideShowTickMs))
            break;
        // One read per tick; a late read only shifts the count by a tick.
        if (m_effect.Running())
            continue;
        if (--ticksLeft <= 0) {
            // The next photo's hold is read on the UI thread, where the photo changes;
            // a step that does not run leaves the album's interval.
            ticksLeft = HoldTicks(m_browser.Interval());
            // A step still waiting when the slide show is switched off is dropped:
            // the user's own move has already been made.
            SendSync([this, &ticksLeft] {
                if (Terminated())
                    return;
                try {
                    m_browser.Advance();
                    ticksLeft = m_browser.HoldTicksOf(m_browser.CurrentIndex());
                } catch (...) {
                    // Running on, it would meet the same photo at every interval.
                    Terminate();
                    if (OnStepFailed)
                        OnStepFailed();
                    throw;
                }
            });
        }
    }
}
