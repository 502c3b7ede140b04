// quillane-player: the album player. An album is this executable with the album
// appended; the player finds it through /proc/self/exe. In a portable album the
// launcher starts the player from its cache and names the album in QUILLANE_ALBUM.
#include <QScreen>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>

#include "BrowserAhead.h"
#include "ErrorBox.h"
#include "GuardedApplication.h"
#include "Inbox.h"
#include "JpegDecoder.h"
#include "OwnPath.h"
#include "ScreenGuess.h"
#include "SessionBus.h"
#include "StartupMarks.h"
#include "uMain.h"

namespace {

int g_signalPipe[2] = {-1, -1};
// Set by the signal handler, read on the main thread and by the worker opening the
// album: a lock-free atomic is safe in both places.
std::atomic<bool> g_terminationAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnTerminationSignal(int)
{
    g_terminationAsked = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// The end of the session (SIGTERM, SIGHUP) or Ctrl+C must end the program cleanly
// however early it comes, so the handlers go in first thing. They only note the request
// and write to a pipe; the event loop carries it out. A signal ignored when we were
// started (nohup, a background job of a script) stays ignored, as its starter asked.
void CatchTerminationSignals()
{
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t caught;
    sigemptyset(&caught);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
        sigaddset(&caught, signal);
    }
    // A parent that started us with them blocked would otherwise never reach us.
    sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

// From the event loop on: a request closes the window as the system would, so shut-down
// runs (the window puts the close off while an error box or a worker's call is under
// way). Before there is a window, an error box open at start-up is closed instead, and
// main ends once it returns.
std::unique_ptr<QSocketNotifier> CarryOutTerminationRequests(std::unique_ptr<TfmMain>* window)
{
    if (g_signalPipe[0] < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, qApp, [window] {
        char byte;
        while (read(g_signalPipe[0], &byte, 1) > 0) {
        }
        if (*window && (*window)->isVisible())
            (*window)->close();
        else
            DismissErrorBoxes();
    });
    return notifier;
}

// The album file: the one the portable launcher names, else our own. The variable is
// dropped so nothing the player starts inherits it.
std::string AlbumPath()
{
    if (const char* album = std::getenv("QUILLANE_ALBUM"); album && *album) {
        std::string path = album;
        unsetenv("QUILLANE_ALBUM");
        return path;
    }
    return OwnExecutablePath();
}

} // namespace

int main(int argc, char** argv)
{
    MarkStartup("main");
    // Photo data and decode buffers are megabytes each and come and go with every photo
    // and thumbnail: they are mapped and unmapped on their own, so a thread's heap does
    // not keep the largest it ever held.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    CatchTerminationSignals();
    // A photo being decoded on the UI thread when the request comes is given up.
    const TJpegAbandonScope abandonOnTermination([] { return g_terminationAsked.load(); });
    KeepFromLaunchingSessionBus();
    // The album is opened and photo 0 fitted on the other core while Qt starts, for the
    // X screen's size; should Qt find another, the album is opened again for that.
    const std::string albumPath = AlbumPath();
    TScreenGuess screenGuess;
    TBrowserAhead ahead(
        albumPath,
        [&screenGuess] {
            const TScreenPixels guess = screenGuess.Ask();
            return TBrowserAhead::TSize{guess.Width, guess.Height};
        },
        [] { return g_terminationAsked.load(); });
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Browser"));
    QApplication::setApplicationDisplayName(QStringLiteral("Browser"));
    InitInbox();

    TViewerStart start;
    start.ExeFileName = albumPath;
    for (int i = 1; i < argc; ++i)
        start.Arguments.emplace_back(argv[i]);
    QScreen* screen = QGuiApplication::primaryScreen();
    start.ScreenGeometry = screen->geometry();
    // Photos are fitted to the screen's device pixels, so they stay sharp on HiDPI.
    start.ScreenPixels = (QSizeF(start.ScreenGeometry.size()) * screen->devicePixelRatio()).toSize();
    start.MakeBrowser = [&ahead, &screenGuess](const std::string& fileName, int32_t width, int32_t height) {
        std::unique_ptr<TAlbumBrowser> browser = ahead.Take({width, height});
        screenGuess.Close(); // Qt is connected by now; the worker has ended
        if (browser)
            return browser;
        return std::make_unique<TAlbumBrowser>(fileName, width, height);
    };
    MarkStartup("qt");

    const QRect geometry = start.ScreenGeometry;
    int status = 0;
    {
        std::unique_ptr<TfmMain> fmMain;
        const std::unique_ptr<QSocketNotifier> terminationNotifier = CarryOutTerminationRequests(&fmMain);
        try {
            fmMain = std::make_unique<TfmMain>(std::move(start));
        } catch (const std::exception& e) {
            // The album is there but cannot be read (a file error, a photo 0 that
            // does not decode): say why, and end without showing anything else.
            ShowError(e.what());
            ShutdownInbox();
            return g_terminationAsked ? 0 : 1;
        }
        if (!fmMain->Opened()) {
            // Without a browser the album was there but unreadable, and the error box
            // has said why; otherwise there is no album at all.
            if (fmMain->Browser())
                std::fprintf(stderr, "quillane-player: no album is attached to this program; "
                                     "make one with: quillane-album create -o ALBUM PHOTO.jpg...\n");
            status = 1;
        } else if (g_terminationAsked) {
            // Asked to end during start-up: nothing was shown, the window shuts down.
            status = 0;
        } else {
            // Without a window manager a full-screen request alone keeps the old size,
            // and under Wayland only the request counts: do both.
            fmMain->setGeometry(geometry);
            fmMain->showFullScreen();
            fmMain->raise();
            fmMain->activateWindow();
            status = app.exec();
        }
    }
    ShutdownInbox();
    // Ended as asked: whatever was on the screen (an error box too) has gone in order.
    return g_terminationAsked ? 0 : status;
}
