// quillane-player: the album player. An album is this executable with the album
// appended; the player finds it through /proc/self/exe. In a portable album the
// launcher starts the player from its cache and names the album in QUILLANE_ALBUM.
#include <QScreen>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>

#include "ErrorBox.h"
#include "GuardedApplication.h"
#include "Inbox.h"
#include "OwnPath.h"
#include "uMain.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// The end of the session (SIGTERM, SIGHUP) or Ctrl+C closes the window as the system
// would, so shut-down runs and the extracted music is deleted. The handler only
// writes to a pipe; the window is closed from the event loop.
void CloseOnTerminationSignals(TfmMain& window)
{
    if (pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t got = read(g_signalPipe[0], &byte, 1);
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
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
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Browser"));
    QApplication::setApplicationDisplayName(QStringLiteral("Browser"));
    InitInbox();

    TViewerStart start;
    start.ExeFileName = AlbumPath();
    for (int i = 1; i < argc; ++i)
        start.Arguments.emplace_back(argv[i]);
    QScreen* screen = QGuiApplication::primaryScreen();
    start.ScreenGeometry = screen->geometry();
    // Photos are fitted to the screen's device pixels, so they stay sharp on HiDPI.
    start.ScreenPixels = (QSizeF(start.ScreenGeometry.size()) * screen->devicePixelRatio()).toSize();

    const QRect geometry = start.ScreenGeometry;
    int status = 0;
    {
        std::unique_ptr<TfmMain> fmMain;
        try {
            fmMain = std::make_unique<TfmMain>(std::move(start));
        } catch (const std::exception& e) {
            // The album is there but cannot be read (a file error, a photo 0 that
            // does not decode): say why, and end without showing anything else.
            ShowError(e.what());
            ShutdownInbox();
            return 1;
        }
        if (!fmMain->Opened()) {
            // Without a browser the album was there but unreadable, and the error box
            // has said why; otherwise there is no album at all.
            if (fmMain->Browser())
                std::fprintf(stderr, "quillane-player: no album is attached to this program; "
                                     "make one with: quillane-album create -o ALBUM PHOTO.jpg...\n");
            status = 1;
        } else {
            fmMain->CreatePanel();
            CloseOnTerminationSignals(*fmMain);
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
    return status;
}
