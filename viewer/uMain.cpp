#include "uMain.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <utility>

#include "ErrorBox.h"
#include "Inbox.h"
#include "InitThread.h"
#include "JpegDecoder.h"
#include "Messages.h"
#include "MotionDriver.h"
#include "QtBitmap.h"
#include "ScreenSaverInhibitor.h"
#include "SlideShowThread.h"
#include "StartupMarks.h"
#include "uBrowser.h"
#include "uEffect.h"
#include "uPhotoIndex.h"
#include "uPlaySound.h"

namespace {

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (const std::string& argument : arguments) {
        if (!joined.empty())
            joined += ' ';
        joined += argument;
    }
    return joined;
}

// The window's buffer is new at its first paint: faulted in by one call rather than a
// trap per page while the photo is copied in.
void PrefaultWindowBuffer(QWidget& window)
{
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image) {
        auto* buffer = static_cast<QImage*>(device);
        PrepareFreshMemory(buffer->bits(), size_t(buffer->sizeInBytes()));
    }
}

} // namespace

TfmMain::TfmMain(TViewerStart start)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_start(std::move(start)),
      m_canvas(m_start.ScreenPixels.width(), m_start.ScreenPixels.height())
{
    setWindowTitle(QStringLiteral("Quillane Browser"));
    // The canvas covers the whole window: Qt need not clear what is painted over.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setBackgroundRole(QPalette::Button);
    m_timerShowPanel = new QTimer(this);
    m_timerShowPanel->setInterval(PanelShowDelayMs);
    connect(m_timerShowPanel, &QTimer::timeout, this, [this] { Guarded([this] { TimerShowPanelTimer(); }); });
    // Whoever draws on the canvas tells us; presenting is a repaint of the window.
    // Drawing happens on the UI thread; should a worker ever draw, the repaint is
    // queued to us (and dropped if we are gone by then).
    m_motion = std::make_unique<TMotionDriver>();
    m_motionClock.start();
    m_motionTimer = new QTimer(this);
    m_motionTimer->setTimerType(Qt::PreciseTimer);
    connect(m_motionTimer, &QTimer::timeout, this, [this] { Guarded([this] { MotionTick(); }); });
    m_canvas.OnChanged = [this] {
        if (IsUiThread()) {
            // A transition frame drawn over still pictures is drawn again over the
            // moving ones before it is shown.
            if (m_motionTimer->isActive())
                DrawMotion();
            update();
        }
        else
            QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    };
    FormCreate();
}

TfmMain::~TfmMain()
{
    qApp->removeEventFilter(this);
    FormClose();
    m_canvas.OnChanged = nullptr;
}

bool TfmMain::Opened() const { return m_browser && m_browser->Opened(); }

void TfmMain::FormCreate()
{
    m_music.reset();
    m_slideShowThread.reset();
    const int32_t width = m_start.ScreenPixels.width();
    const int32_t height = m_start.ScreenPixels.height();
    m_effect = std::make_unique<TEffect>(m_canvas, width, height);
    MarkStartup("open");
    try {
        m_browser = m_start.MakeBrowser ? m_start.MakeBrowser(m_start.ExeFileName, width, height)
                                        : std::make_unique<TAlbumBrowser>(m_start.ExeFileName, width, height);
    } catch (const EJpegCancelled&) {
        m_browser.reset(); // the program is ending already
    } catch (const std::exception& e) {
        // An album that cannot be read at all (damaged header or texts, a first photo
        // that does not decode): the error box says why, then the program ends as it
        // does without an album. Letting the error escape would abort the program.
        m_browser.reset();
        ShowError(e.what());
    }
    // Without an album the program ends before its first turn of the event loop; the
    // caller sees Opened() false and shows nothing.
    MarkStartup("fitted");
    if (!Opened())
        QCoreApplication::exit(1);
    if (m_browser) {
        m_browser->OnChange = [this](TAlbumBrowser* sender) { BrowserChange(sender); };
        // Thumbnails come decoded straight to the size the panel's cells keep.
        m_browser->SetThumbnailBox(PanelThumbnailBox, PanelThumbnailBox);
        // One sequence of draws for the run: the album's photos, its transitions and
        // their frames, all on this thread. The engine goes before the browser.
        m_effect->UseGenerator(m_browser->Generator());
    }
    m_musicFromCommandLine = false;
    m_slideShowOn = false;
    m_musicOn = false;
    m_panelShown = false;
    qApp->installEventFilter(this);
}

void TfmMain::CreatePanel()
{
    if (m_panel || m_closing)
        return;
    m_panel = new TdlgPhotoIndex(*this, this);
    // Made after the slide show may have started: it shows the state as it is.
    m_panel->ShowSlideShow(m_slideShowOn);
}

void TfmMain::FormShow()
{
    if (m_closing || !Opened())
        return;
    if (geometry() != m_start.ScreenGeometry)
        setGeometry(m_start.ScreenGeometry);
    m_browser->PaintTo(m_canvas);
    PhotoShownForMotion(0);
    m_canvas.Changed();
    // The canvas holds photo 0 now; the next photo is fitted ahead in the memory let go.
    m_browser->ForgetShownFrame();
    SendToMain(WM_VIEWERCOMMAND, cmdSlideShow, 1);
    m_timerShowPanel->start();
    // The panel and the thumbnail thread come as soon as photo 0 is on the screen:
    // making the panel takes a few hundredths of a second, and the thread's first
    // message sets up the music, which may take a tenth; the event loop would serve
    // them before the window's first paint. Should no paint come (a window the system
    // keeps hidden), they come a little later all the same.
    m_startThumbnailsAfterPaint = true;
    QTimer::singleShot(ThumbnailStartLatestMs, this, [this] { Guarded([this] { StartThumbnailThread(); }); });
}

void TfmMain::StartThumbnailThread()
{
    m_startThumbnailsAfterPaint = false;
    if (m_closing || m_thumbnailThread || !Opened())
        return;
    // The panel (fonts, pictures) is made once photo 0 is on the screen, before the
    // thumbnails that fill it; it shows itself only later.
    CreatePanel();
    // The next photo is fitted ahead from now on, once photo 0 is on the screen.
    m_browser->PrepareAhead(true);
    TdlgPhotoIndex* panel = m_panel;
    m_thumbnailThread = std::make_unique<TInitThread>(
        *m_browser, *this, [panel](int32_t index, const TBitmap& bitmap) {
            if (panel)
                panel->WMThumbnailReady(index, bitmap);
        });
}

void TfmMain::FormClose()
{
    if (m_closing)
        return;
    m_closing = true;
    m_timerShowPanel->stop();
    m_motionTimer->stop();
    SetSlideShow(false);
    m_screenSaver.reset(); // makes sure the release has reached the desktop
    m_effect.reset(); // ends a running transition first
    if (m_thumbnailThread) {
        m_thumbnailThread->Terminate();
        m_thumbnailThread->WaitFor(); // serves its sends meanwhile: it may be inside one
        m_thumbnailThread.reset();
    }
    m_browser.reset();
    if (m_music) {
        m_music->Stop();
        m_music.reset();
    }
    m_closed = true;
}

void TfmMain::FormPaint()
{
    if (!m_browser)
        return;
    m_browser->PaintTo(m_canvas);
    if (m_motionTimer->isActive())
        DrawMotion();
}

void TfmMain::FormClick()
{
    if (m_closed || !m_panel)
        return;
    m_panelShown = !m_panelShown;
    m_panel->setVisible(m_panelShown);
    if (m_panelShown)
        m_panel->StartHideTimer();
    else
        m_panel->StopHideTimer();
}

void TfmMain::TimerShowPanelTimer()
{
    if (m_closed || !m_panel)
        return;
    if (!m_panelShown) {
        m_panel->show();
        m_panelShown = true;
    }
    m_timerShowPanel->stop();
    m_panel->StartHideTimer();
}

void TfmMain::BrowserChange(TAlbumBrowser* /*sender*/)
{
    if (!m_browser)
        return;
    if (m_panel)
        m_panel->ShowPhoto(m_browser->CurrentIndex(), m_browser->PhotoCount());
    // A transition still under way ends first: no frame of the older picture may come
    // after the new photo is on the screen.
    if (m_effect && m_effect->Running())
        m_effect->Stop();
    uint8_t id = 0;
    if (m_slideShowOn && m_effect) {
        id = m_browser->NextEffect();
        m_effect->EffectType = id;
    }
    PhotoShownForMotion(id);
    if (id != 0) {
        // The transition draws the browser's frame itself, no photo-sized copy: the
        // frame changes only in a photo change, which first stops the transition
        // (above), and both happen on this thread.
        m_effect->UsePicture(&m_browser->ScreenBitmap());
        m_effect->Start();
        return;
    }
    m_browser->PaintTo(m_canvas);
    m_canvas.Changed();
    m_browser->ForgetShownFrame(); // the canvas keeps the photo
}

void TfmMain::PhotoShownForMotion(uint8_t transition)
{
    if (!m_browser || !m_motion)
        return;
    // The plan draws from the run's generator after the transition's pick and before
    // its frames, as the video's timeline has it.
    TMotionPhoto photo = m_browser->CurrentMotionPhoto(m_motionPlace++);
    const double now = double(m_motionClock.elapsed());
    {
        TCanvasLock lock(m_canvas);
        m_motion->PhotoChanged(std::move(photo), &m_browser->ScreenBitmap(), now, m_canvas.Image());
    }
    m_motionTransition = transition != 0 && m_effect && !m_effect->Running();
    if (m_motionTransition) {
        // What the engine's Start will do: a frame at Progress 0 from its second
        // transition on, every frame drawing from the run's generator as it is now.
        const int32_t first = DrawsProgress0(m_effect->Progress()) ? 0 : ProgressStep;
        m_motion->TransitionStarted(transition, first, m_browser->Generator().Seed());
    }
    if (m_motion->Moving(now) && !m_motionTimer->isActive()) {
        const QScreen* shown = screen();
        const double rate = shown && shown->refreshRate() > 1 ? shown->refreshRate() : 60.0;
        m_motionTimer->start(std::max(1, int(1000.0 / rate)));
    }
}

void TfmMain::MotionTick()
{
    if (m_closed || !m_motion)
        return;
    if (m_motionTransition && !(m_effect && m_effect->Running())) {
        m_motionTransition = false;
        m_motion->TransitionEnded();
    }
    DrawMotion();
    update();
    if (!m_motion->Moving(double(m_motionClock.elapsed())))
        m_motionTimer->stop(); // the last position stays on the screen
}

void TfmMain::DrawMotion()
{
    if (!m_motion)
        return;
    const int32_t progress = m_effect && m_motionTransition ? m_effect->Progress() : 100;
    TCanvasLock lock(m_canvas);
    m_motion->DrawAt(double(m_motionClock.elapsed()), progress, m_canvas.Image());
}

void TfmMain::SetSlideShow(bool on)
{
    if (on && !m_slideShowThread && m_browser && m_effect && !m_closing) {
        m_slideShowThread = std::make_unique<TSlideShowThread>(*m_browser, *m_effect);
        m_slideShowThread->OnStepFailed = [this] { SlideShowStepFailed(); };
        m_slideShowOn = true;
    } else if (!on && m_slideShowThread) {
        m_slideShowThread->Terminate();
        m_slideShowThread->WaitFor(); // serves a step it may be handing over
        m_slideShowThread.reset();
        m_slideShowOn = false;
    }
    if (m_slideShowOn && !m_screenSaver)
        m_screenSaver = std::make_unique<TScreenSaverInhibitor>();
    if (m_screenSaver)
        m_screenSaver->SetInhibited(m_slideShowOn);
    if (m_panel)
        m_panel->ShowSlideShow(m_slideShowOn);
}

void TfmMain::SlideShowStepFailed()
{
    // Inside the thread's own call: it is shown as off at once, and reaped once the
    // call and the error box are over.
    m_slideShowOn = false;
    if (m_panel)
        m_panel->ShowSlideShow(false);
    RunUnwound([this] {
        if (m_slideShowThread && m_slideShowThread->Terminated())
            SetSlideShow(false);
    });
}

void TfmMain::MoveByHand(const std::function<void()>& move)
{
    // A move by hand ends the slide show, a failed one too.
    try {
        move();
    } catch (...) {
        SetSlideShow(false);
        throw;
    }
    SetSlideShow(false);
}

void TfmMain::AppMessage(QObject* receiver, QEvent* event)
{
    if (m_closed)
        return;
    // Window-system input reaches a QWindow first and then its widgets; a key that a
    // widget ignores goes on to the widget's parents, so widgets may see one key press
    // several times. The window sees each key press and each mouse move exactly once.
    if (!receiver->isWindowType())
        return;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only keys for our own window: while the error box is open its keys are its own
        // (Esc closes the box, not the player).
        if (receiver != windowHandle())
            break;
        KeyDown(VirtualKeyOf(static_cast<QKeyEvent*>(event)->key(),
                             static_cast<QKeyEvent*>(event)->modifiers()));
        break;
    case QEvent::MouseMove:
        if (m_panelShown && m_panel)
            m_panel->StartHideTimer(); // the countdown begins anew
        break;
    case QEvent::Expose:
        if (receiver == windowHandle())
            m_exposed = true;
        break;
    default:
        break;
    }
}

void TfmMain::KeyDown(TVirtualKey key)
{
    if (m_closed)
        return;
    // Each step draws a photo on this thread, and the keys typed meanwhile wait in the
    // window system's queue: carried out one by one they would keep Esc waiting behind
    // them. They join a run that is drawn in one move; F2 among them joins it too, so
    // that it still comes after the steps before it.
    if (m_drawingSteps && (IsStepKey(key) || (key == VK_F2 && !m_queuedSteps.Empty()))) {
        m_queuedSteps.Add(key);
        return;
    }
    if (IsStepKey(key))
        BeginDrawingSteps();
    switch (key) {
    case VK_ESCAPE:
        CloseAlbum();
        return;
    case VK_F2:
        SendToMain(WM_VIEWERCOMMAND, cmdSlideShow, m_slideShowOn ? 0 : 1);
        return;
    case VK_F3:
        SendToMain(WM_VIEWERCOMMAND, cmdMusic, m_musicOn ? 0 : 1);
        return;
    case VK_F4:
        FormClick();
        return;
    case VK_F5:
        if (m_panel)
            m_panel->ToggleThumbView();
        SendToMain(WM_VIEWERCOMMAND, cmdThumbView, 0);
        return;
    default:
        if (const auto action = KeyCommandOf(key))
            SendToMain(WM_VIEWERCOMMAND, action->Command, action->Argument);
        return;
    }
}

void TfmMain::BeginDrawingSteps()
{
    if (m_drawingSteps)
        return;
    m_drawingSteps = true;
    // Comes after whatever input is already queued: the loop delivers that first.
    QTimer::singleShot(0, this, [this] { Guarded([this] { RunUnwound([this] { StepsDrawn(); }); }); });
}

void TfmMain::StepsDrawn()
{
    m_drawingSteps = false;
    if (m_queuedSteps.Empty() || m_closing || m_closeDeferred) {
        m_queuedSteps = {};
        return;
    }
    // Keys that come while this run is drawn queue up for the next turn of the loop.
    BeginDrawingSteps();
    DrawQueuedSteps();
}

void TfmMain::DrawQueuedSteps()
{
    if (m_queuedSteps.Empty() || !m_browser)
        return;
    const TQueuedSteps run = std::exchange(m_queuedSteps, {});
    const int32_t shown = m_browser->CurrentIndex();
    const TQueuedSteps::TState end = run.Fold({shown, m_slideShowOn}, m_browser->PhotoCount());
    if (end.Index != shown)
        MoveByHand([&] { m_browser->GoTo(end.Index); });
    SetSlideShow(end.SlideShowOn);
}

void TfmMain::WMGoToPhoto(uintptr_t index)
{
    MoveByHand([&] { m_browser->GoTo(int32_t(index)); });
}

void TfmMain::WMSetupMusic()
{
    std::string fileName;
    if (!m_start.Arguments.empty()) {
        fileName = JoinArguments(m_start.Arguments);
        m_musicFromCommandLine = true;
    } else {
        m_musicFromCommandLine = false;
        try {
            fileName = m_browser->ExtractMusic(m_start.ExeFileName);
        } catch (...) {
            // No music to be had (the temporary directory full or not writable): the
            // album shows as one without music, and the error box says why.
            HideMusicControls();
            throw;
        }
    }
    m_music = std::make_unique<TPlaySound>(fileName);
    // The device has opened or loaded the extracted copy (or failed to): it can go at
    // once, so nothing is left behind however the program ends.
    if (!m_musicFromCommandLine)
        TAlbumBrowser::RemoveExtractedMusic(fileName);
    if (m_music->DeviceOpen()) {
        SendToMain(WM_VIEWERCOMMAND, cmdMusic, 1);
        if (m_panel) {
            m_panel->ShowMusic(true);
            m_panel->ShowVolume(m_music->Volume());
        }
    } else {
        HideMusicControls();
    }
}

void TfmMain::HideMusicControls()
{
    if (m_panel)
        m_panel->HideMusicControls();
}

void TfmMain::WMViewerCommand(uintptr_t code, intptr_t argument)
{
    const bool on = SwitchOn(argument);
    switch (code) {
    case cmdFirst:
        MoveByHand([this] { m_browser->First(); });
        break;
    case cmdPrevious:
        MoveByHand([this] { m_browser->Previous(); });
        break;
    case cmdNext:
        MoveByHand([this] { m_browser->Next(); });
        break;
    case cmdLast:
        MoveByHand([this] { m_browser->Last(); });
        break;
    case cmdMusic:
        if (!m_music)
            break;
        m_musicOn = on;
        if (m_musicOn)
            m_music->Play();
        else
            m_music->Stop();
        if (m_panel)
            m_panel->ShowMusic(m_musicOn);
        break;
    case cmdSlideShow:
        SetSlideShow(on);
        break;
    case cmdVolume: {
        if (!m_music)
            break;
        const uint8_t volume = m_music->Volume();
        if (on && volume < 15)
            m_music->SetVolume(uint8_t(volume + 1));
        else if (!on && volume > 0)
            m_music->SetVolume(uint8_t(volume - 1));
        if (m_panel)
            m_panel->ShowVolume(m_music->Volume());
        break;
    }
    case cmdThumbView:
        if (m_panel)
            m_panel->FitThumbView();
        break;
    default: // 0 and anything above cmdThumbView
        break;
    }
}

void TfmMain::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // After shut-down nothing of the album is left to act on.
    if (m_closed || !m_browser)
        return;
    // A move or a switch of the slide show from elsewhere (the panel, a thumbnail) comes
    // after the page keys queued before it.
    const bool step = wParam >= cmdFirst && wParam <= cmdLast;
    if (message == WM_GOTOPHOTO || (message == WM_VIEWERCOMMAND && (step || wParam == cmdSlideShow)))
        DrawQueuedSteps();
    switch (message) {
    case WM_GOTOPHOTO:
        WMGoToPhoto(wParam);
        break;
    case WM_SETUPMUSIC:
        WMSetupMusic();
        break;
    case WM_VIEWERCOMMAND:
        WMViewerCommand(wParam, lParam);
        break;
    default:
        break;
    }
}

void TfmMain::SendToMain(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SendSync([=, this] { Dispatch(message, wParam, lParam); });
}

void TfmMain::MainFormClick() { FormClick(); }

void TfmMain::CloseAlbum()
{
    if (m_closing)
        return;
    if (!InboxBusy() && !ErrorBoxOpen()) {
        // The slide show goes first: a step of it served while the transition stops
        // would start the next one.
        SetSlideShow(false);
        if (m_effect && m_effect->Running())
            m_effect->Stop();
    }
    close();
}

void TfmMain::RunUnwound(const std::function<void()>& fn)
{
    if (!InboxBusy() && !ErrorBoxOpen()) {
        fn();
        return;
    }
    QTimer::singleShot(UnwindRetryMs, this, [this, fn] { Guarded([&] { RunUnwound(fn); }); });
}

std::string TfmMain::AlbumTitle() const { return m_browser ? m_browser->Title() : std::string(); }

std::string TfmMain::AlbumDescription() const
{
    return m_browser ? m_browser->Description() : std::string();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    // This sees every event of the program: let only those AppMessage acts on pay for
    // the error guard.
    const QEvent::Type type = event->type();
    if (watched->isWindowType() && (type == QEvent::KeyPress || type == QEvent::MouseMove || type == QEvent::Expose))
        Guarded([&] { AppMessage(watched, event); });
    return false; // every event goes on to its receiver
}

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Guarded([this] { FormShow(); });
}

void TfmMain::paintEvent(QPaintEvent* event)
{
    Guarded([&] {
        // A system repaint draws the current photo afresh; presenting what a move or a
        // transition frame drew on the canvas does not.
        if (m_exposed) {
            m_exposed = false;
            FormPaint();
        }
        QPainter painter(this);
        TCanvasLock lock(m_canvas);
        QImage image = ToQImage(m_canvas.Image());
        if (image.isNull()) {
            painter.fillRect(event->rect(), Qt::black);
            return;
        }
        image.setDevicePixelRatio(devicePixelRatioF());
        const bool firstPaint = m_startThumbnailsAfterPaint;
        if (firstPaint)
            PrefaultWindowBuffer(*this);
        painter.drawImage(QPoint(0, 0), image);
        if (firstPaint) {
            MarkStartup("painted");
            m_startThumbnailsAfterPaint = false;
            // After this paint has gone to the screen, not inside it.
            QTimer::singleShot(0, this, [this] { Guarded([this] { StartThumbnailThread(); }); });
        }
    });
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // Asked from inside an error box's loop or a served call (SIGTERM, Esc, the close
    // button): shut-down waits for the workers, and one may be waiting on the very call
    // that holds the box further down this stack. The boxes close, the stack unwinds,
    // and then the window closes.
    if (!m_closing && (InboxBusy() || ErrorBoxOpen())) {
        event->ignore();
        DismissErrorBoxes();
        if (!m_closeDeferred) {
            m_closeDeferred = true;
            RunUnwound([this] {
                m_closeDeferred = false;
                close();
            });
        }
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

void TfmMain::mousePressEvent(QMouseEvent* event)
{
    // Only a click on the photo itself; one on the panel stays the panel's.
    m_clickStarted = event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
}

void TfmMain::mouseDoubleClickEvent(QMouseEvent* /*event*/)
{
    // The second press of a double-click: the first press and release were the click.
    m_clickStarted = false;
}

void TfmMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_clickStarted && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_clickStarted = false;
        Guarded([this] { FormClick(); });
    }
    m_clickStarted = false;
}
