// quillane-player: the album player. An album is this executable with the album
// appended; it finds it through /proc/self/exe.
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <unistd.h>

#include "uBrowser.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return 1;
    path[n] = 0;
    const QSize size = QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio();
    TAlbumBrowser browser(path, size.width(), size.height());
    if (!browser.Opened()) {
        std::fprintf(stderr, "quillane-player: no album attached; make one with quillane-album create\n");
        return 1;
    }
    return 0;
}
