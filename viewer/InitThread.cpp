#include "InitThread.h"

#include <chrono>
#include <thread>

#include "Inbox.h"
#include "JpegDecoder.h"
#include "Messages.h"
#include "PanelHost.h"
#include "uBrowser.h"

TInitThread::TInitThread(TAlbumBrowser& browser, TPanelHost& mainWindow, TThumbnailReady panelHandle)
    : m_browser(browser), m_mainWindow(mainWindow), m_panelHandle(std::move(panelHandle))
{
    Start();
}

TInitThread::~TInitThread()
{
    Terminate();
    WaitFor();
}

void TInitThread::Execute()
{
    SetLowestPriority();
    // A close must not wait for a large photo to be decoded in full.
    const TJpegAbandonScope abandon([this] { return Terminated(); });
    TBitmap bitmap; // reused for every thumbnail
    if (m_browser.PhotoCount() <= 0)
        return;
    SendSync([this] { m_mainWindow.SendToMain(WM_SETUPMUSIC, 0, 0); });
    const int32_t count = m_browser.PhotoCount();
    for (int32_t i = 0; i < count; ++i) {
        if (Terminated())
            break;
        // An entry without data leaves the bitmap as it was; cleared, such a page gets
        // an empty cell instead of the previous photo's picture.
        bitmap.SetSize(0, 0);
        m_browser.GetThumbnail(i, &bitmap);
        SendSync([&] {
            if (m_panelHandle)
                m_panelHandle(i, bitmap);
        });
        // A pause that leaves the processor to the user interface and the
        // transitions; no time is counted here, so it is a plain sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
