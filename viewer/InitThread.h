#pragma once
#include <cstdint>
#include <functional>

#include "Bitmap.h"
#include "WorkerThread.h"

class TAlbumBrowser;
class TPanelHost;

// Fills the control panel's thumbnail strip after start-up: first it asks the main
// window to set up the music, then it decodes every photo at its own size, in index
// order, and hands each to the panel. Runs at the lowest priority.
class TInitThread final : public TWorkerThread {
public:
    // The panel's WM_THUMBNAILREADY: called on the UI thread; the bitmap is valid only
    // during the call, the panel keeps its own copy.
    using TThumbnailReady = std::function<void(int32_t index, const TBitmap& bitmap)>;

    // Starts at once.
    TInitThread(TAlbumBrowser& browser, TPanelHost& mainWindow, TThumbnailReady panelHandle);
    ~TInitThread() override;

protected:
    void Execute() override;

private:
    TAlbumBrowser& m_browser;
    TPanelHost& m_mainWindow;
    TThumbnailReady m_panelHandle;
};
