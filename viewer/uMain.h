#pragma once
#include <QRect>
#include <QSize>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "KeyTable.h"
#include "PanelHost.h"
#include "QueuedSteps.h"

class TAlbumBrowser;
class TEffect;
class TMotionDriver;
class TPlaySound;
class TdlgPhotoIndex;
class TSlideShowThread;
class TInitThread;
class TScreenSaverInhibitor;

// What the program start hands the main window.
struct TViewerStart {
    std::string ExeFileName;            // the program's own file, which carries the album
    std::vector<std::string> Arguments; // command-line arguments: a music file, if any
    QRect ScreenGeometry;               // the primary screen, in window coordinates
    QSize ScreenPixels;                 // the same screen in device pixels: the photo size
    // Makes the album browser; empty for the real one (tests put their own here).
    std::function<std::unique_ptr<TAlbumBrowser>(const std::string& fileName, int32_t width,
                                                 int32_t height)>
        MakeBrowser;
};

// The full-screen main window and the hub of the player: it owns the album browser, the
// transition engine, the music player and the two worker threads, carries out every
// viewer command, keeps the control panel in step with the album and runs start-up and
// shut-down. Every command reaches it as a private message sent synchronously
// (SendToMain); nothing is ever posted. Page keys typed while a photo is being drawn
// are the exception: they are gathered and drawn as one move once the event loop has
// delivered the input queued meanwhile, so Esc and a close never wait behind them.
class TfmMain : public QWidget, public TPanelHost {
    Q_OBJECT
public:
    static constexpr int PanelShowDelayMs = 200;
    static constexpr int ThumbnailStartLatestMs = 1000;
    // How often a step put off until the stack has unwound looks again.
    static constexpr int UnwindRetryMs = 10;

    // Runs FormCreate. When the album is missing, Opened() is false and the caller
    // must end the program without showing anything.
    explicit TfmMain(TViewerStart start);
    ~TfmMain() override;

    // The control panel. The window makes it itself once photo 0 is on the screen;
    // a caller that wants it sooner (a test) makes it here.
    void CreatePanel();

    bool Opened() const;
    bool SlideShowOn() const { return m_slideShowOn; }
    bool MusicOn() const { return m_musicOn; }
    bool PanelShown() const { return m_panelShown; }
    bool MusicFromCommandLine() const { return m_musicFromCommandLine; }
    TAlbumBrowser* Browser() const { return m_browser.get(); }
    TEffect* Effect() const { return m_effect.get(); }
    TPlaySound* Music() const { return m_music.get(); }
    TdlgPhotoIndex* Panel() const { return m_panel; }
    TCanvas& Canvas() { return m_canvas; }
    QTimer* TimerShowPanel() const { return m_timerShowPanel; }
    // Runs at the display's rate while a photo moves (or a transition runs over one).
    QTimer* MotionTimer() const { return m_motionTimer; }
    TSlideShowThread* SlideShowThread() const { return m_slideShowThread.get(); }
    TInitThread* ThumbnailThread() const { return m_thumbnailThread.get(); }
    // A page key was drawn and the event loop has not come round since: page keys that
    // come now were typed while it was being drawn.
    bool DrawingSteps() const { return m_drawingSteps; }

    // The window's handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormPaint();
    void FormClick();
    void TimerShowPanelTimer();
    void BrowserChange(TAlbumBrowser* sender);
    void SetSlideShow(bool on);
    // The application-wide hook: sees every event of every window before it is
    // delivered; it never consumes one.
    void AppMessage(QObject* receiver, QEvent* event);
    void KeyDown(TVirtualKey key);
    void WMGoToPhoto(uintptr_t index);
    void WMSetupMusic();
    void WMViewerCommand(uintptr_t code, intptr_t argument);

    // TPanelHost: how the panel and the workers reach this window.
    void SendToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void MainFormClick() override;
    void CloseAlbum() override;
    std::string AlbumTitle() const override;
    std::string AlbumDescription() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void StartThumbnailThread();
    void HideMusicControls();
    void SlideShowStepFailed();
    void MoveByHand(const std::function<void()>& move);
    // Page keys: the first is carried out at once; those that come before the event loop
    // comes round again queue up, and each turn of the loop draws where they lead.
    void BeginDrawingSteps();
    void StepsDrawn();
    void DrawQueuedSteps();
    void PresentCanvas();
    // Motion: the photo just shown gets its plan (drawn after the transition's pick) and
    // the motion timer runs while anything moves; each tick draws the screen as it is then.
    void PhotoShownForMotion(uint8_t transition);
    void MotionTick();
    void DrawMotion();
    // Runs fn now, or once no served call, wait or error box is left on the stack.
    void RunUnwound(const std::function<void()>& fn);

    TViewerStart m_start;

    // The fields of the window, in the order the album player has always had them.
    std::unique_ptr<TSlideShowThread> m_slideShowThread;
    std::unique_ptr<TInitThread> m_thumbnailThread;
    bool m_musicFromCommandLine = false;
    bool m_slideShowOn = false;
    bool m_musicOn = false;
    bool m_panelShown = false;
    std::unique_ptr<TAlbumBrowser> m_browser;
    std::unique_ptr<TEffect> m_effect;
    std::unique_ptr<TPlaySound> m_music;

    TCanvas m_canvas;
    TdlgPhotoIndex* m_panel = nullptr; // a child widget, released with the window
    QTimer* m_timerShowPanel = nullptr;
    bool m_shown = false;   // FormShow has run
    bool m_closing = false; // FormClose has begun
    bool m_closed = false;  // FormClose has ended: nothing is left to act on
    bool m_closeDeferred = false; // a close waits for the stack to unwind
    bool m_exposed = false; // the system asked for a repaint: the next paint runs FormPaint
    bool m_clickStarted = false;
    bool m_startThumbnailsAfterPaint = false;
    bool m_drawingSteps = false; // see DrawingSteps
    TQueuedSteps m_queuedSteps;  // page keys (and F2) typed while a step was being drawn
    std::unique_ptr<TMotionDriver> m_motion;
    QTimer* m_motionTimer = nullptr;
    QElapsedTimer m_motionClock; // the motion's time: ms since the window was made
    int32_t m_motionPlace = 0;   // the next photo's place in the show: zoom in or out
    bool m_motionTransition = false; // the driver was told of a transition not yet seen to end
    // Holds off the desktop's screen saver while the slide show runs.
    std::unique_ptr<TScreenSaverInhibitor> m_screenSaver;
};
