// Start-up of the player: the time from starting an album whose photo 0 is a 12 MP
// JPEG (and which carries music) to that photo on a 1920 x 1080 X screen, and how much of it is opening the
// album (decoding photo 0 and fitting it to the screen). Where the build has the
// portable player, the same album made with it too, in the same runs: its first start
// (unpacking into an empty cache) and a later one, and what it adds to the album's
// size, with MIDI music (which takes the soundfont along) and without music; the same
// for an earlier portable player (BEFORE_PORTABLE, a build of main), side by side.
// Prints medians.
//
//   startup_bench [RUNS [PORTABLE_PLAYER [REFERENCE_PLAYER [BEFORE_PORTABLE]]]]   (needs Xvfb;
//   starts its own on a free display; - for the build's own or for none)
#include "XServer.h"
#include <QColor>
#include <QImage>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <spawn.h>
#include <sys/resource.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchStats.h"
#include "uBrowser.h"

// Last: Xlib's macros (Status, Bool, None) clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Width = 1920;
constexpr int Height = 1080;
// How long a viewer runs on after its photo is on the screen before its peak memory
// is read: what it holds to go on showing the album counts, not only start-up.
constexpr int SettleMs = 1500;
// A slide show of one-second steps watched this long: three steps with their transitions.
constexpr int SlideShowMs = 4500;
// How often the screen is looked at. Every look is a round trip through the X server,
// which competes with the viewer for the two cores; a look every 2 ms costs little and
// is as fine for feh as for us.
constexpr auto PollInterval = std::chrono::milliseconds(2);
const std::string BinDir = QUILLANE_BIN_DIR;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A camera-like 4000 x 3000 picture: smooth light with fine grain, so it costs what a
// real photo costs to decode.
void WriteCameraPhoto(const QString& path)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = 40 + x * 180 / 4000 + grain(random);
            const int g = 60 + y * 150 / 3000 + grain(random);
            const int b = 120 + ((x / 37 + y / 53) % 7) * 12 + grain(random);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    image.save(path, "JPG", 90);
}

// A MIDI piece of one note: the album carries music, as albums do, so the music
// set-up (audio device, synthesizer, sound font) happens during start-up too.
void WriteMidi(const std::string& path)
{
    const unsigned char midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                  'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(midi, 1, sizeof midi, out);
        std::fclose(out);
    }
}

// Peak resident memory of a viewer's starts: when photo 0 is shown, and once it has
// settled (panel, music, thumbnails and the next photo in).
struct TPeaks {
    std::vector<double> shown, settled;
};

// The peak resident memory of a running process so far, in MB.
double PeakSoFarMb(pid_t pid)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb / 1024.0;
}

// A portable player's albums (with MIDI music; without music at album + "-without-music")
// and the times of their starts.
struct TPortableRuns {
    const char* label;
    std::string player, album;
    std::vector<double> first, later, firstWithoutMusic;
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    QTemporaryDir dir;
    const std::string photo0 = (dir.path() + "/photo0.jpg").toStdString();
    const std::string photo1 = (dir.path() + "/photo1.jpg").toStdString();
    const std::string album = (dir.path() + "/album").toStdString();
    const std::string slideShowAlbum = (dir.path() + "/slide-show-album").toStdString();
    const std::string referenceSlideShowAlbum = (dir.path() + "/reference-slide-show-album").toStdString();
    // The build's portable player, or another one (the package's, compressed harder),
    // and an earlier one to hold it against.
    const std::string portablePlayer = argc > 2 && std::string(argv[2]) != "-" ? argv[2] : BinDir + "/quillane-player-portable";
    std::vector<TPortableRuns> portables;
    for (const auto& [label, player] : {std::pair<const char*, std::string>{"this build", portablePlayer},
                                        {"before", argc > 4 && std::string(argv[4]) != "-" ? argv[4] : ""}})
        if (!player.empty() && access(player.c_str(), X_OK) == 0)
            portables.push_back({label, player, (dir.path() + "/portable-" + QString::number(portables.size())).toStdString(), {}, {}, {}});
    // An older player (a build of main) timed in the same rounds, for before and after.
    const std::string reference = argc > 3 && std::string(argv[3]) != "-" ? argv[3] : "";
    const std::string silentAlbum = (dir.path() + "/album-without-music").toStdString();
    const std::string referenceAlbum = (dir.path() + "/reference-album").toStdString();
    std::vector<double> referenceShown;
    const QString cache = dir.path() + "/cache";
    const std::string frame = (dir.path() + "/frame.ppm").toStdString();
    const std::string music = (dir.path() + "/tune.mid").toStdString();
    WriteCameraPhoto(QString::fromStdString(photo0));
    WriteMidi(music);
    QImage(64, 48, QImage::Format_RGB32).save(QString::fromStdString(photo1), "JPG");
    if (RunQuiet({BinDir + "/quillane-album", "create", "-o", album, "--player", BinDir + "/quillane-player",
                  "--interval", "65535", "--music", music, photo0, photo1}) != 0 ||
        (!reference.empty() && RunQuiet({BinDir + "/quillane-album", "create", "-o", referenceAlbum, "--player", reference,
                                         "--interval", "65535", "--music", music, photo0, photo1}) != 0) ||
        RunQuiet({BinDir + "/quillane-album", "create", "-o", silentAlbum, "--player", BinDir + "/quillane-player",
                  "--interval", "65535", photo0, photo1}) != 0 ||
        std::any_of(portables.begin(), portables.end(), [&](const TPortableRuns& p) {
            return RunQuiet({BinDir + "/quillane-album", "create", "-o", p.album, "--player", p.player, "--interval",
                             "65535", "--music", music, photo0, photo1}) != 0 ||
                   RunQuiet({BinDir + "/quillane-album", "create", "-o", p.album + "-without-music", "--player",
                             p.player, "--interval", "65535", photo0, photo1}) != 0;
        }) ||
        RunQuiet({BinDir + "/quillane-album", "create", "-o", slideShowAlbum, "--player", BinDir + "/quillane-player",
                  "--interval", "1000", "--music", music, photo0, photo0, photo0}) != 0 ||
        (!reference.empty() &&
         RunQuiet({BinDir + "/quillane-album", "create", "-o", referenceSlideShowAlbum, "--player", reference,
                   "--interval", "1000", "--music", music, photo0, photo0, photo0}) != 0) ||
        RunQuiet({BinDir + "/quillane-album", "fit", photo0, std::to_string(Width), std::to_string(Height), frame}) != 0) {
        std::fprintf(stderr, "startup_bench: cannot make the album with %s/quillane-album\n", BinDir.c_str());
        return 1;
    }
    const QImage expected(QString::fromStdString(frame));


    const TXServer server(Width, Height);
    const std::string display = server.Display;
    Display* x = display.empty() ? nullptr : XOpenDisplay(display.c_str());
    if (!x) {
        std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
        return 1;
    }
    const Window root = DefaultRootWindow(x);

    // A block in the middle of the photo, far from the control panel's corner.
    const int bx = Width / 2 - 8, by = Height / 2 - 8, bs = 16;
    // `tolerance` 0: our exact frame; feh scales its own way, so it is allowed some.
    auto onScreen = [&](int tolerance = 0) {
        XImage* shot = XGetImage(x, root, bx, by, bs, bs, AllPlanes, ZPixmap);
        if (!shot)
            return false;
        bool same = true;
        for (int y = 0; y < bs && same; ++y)
            for (int xx = 0; xx < bs && same; ++xx) {
                const unsigned long got = XGetPixel(shot, xx, y);
                const QRgb want = expected.pixel(bx + xx, by + y);
                same = std::abs(int(got >> 16 & 0xFF) - qRed(want)) <= tolerance &&
                       std::abs(int(got >> 8 & 0xFF) - qGreen(want)) <= tolerance &&
                       std::abs(int(got & 0xFF) - qBlue(want)) <= tolerance;
            }
        XDestroyImage(shot);
        return same;
    };
    // Ends a viewer and gives its peak resident memory in MB. feh, which is not ours,
    // is killed: it now and then sleeps through a SIGTERM that comes early.
    auto finish = [](pid_t pid, int signal = SIGTERM) {
        kill(pid, signal);
        rusage usage{};
        wait4(pid, nullptr, 0, &usage);
        return double(usage.ru_maxrss) / 1024.0;
    };
    const bool haveFeh = access("/usr/bin/feh", X_OK) == 0;
    std::vector<double> fehShown;
    TPeaks ours, fehPeaks, referencePeaks;
    size_t shownCount = 0;

    // The player's own milestones of each plain start, in ms from process start: the
    // player writes them to the descriptor it is given (fd 3).
    std::map<std::string, std::vector<double>> marks;
    // What every player is started with: this screen, no sound card, our own folders.
    auto playerEnvironment = [&] {
        return std::vector<std::string>{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy",
                                        "TMPDIR=" + dir.path().toStdString(),
                                        "XDG_RUNTIME_DIR=" + dir.path().toStdString(),
                                        "XDG_CACHE_HOME=" + cache.toStdString()};
    };
    // One start: the time until photo 0 is on the screen; its peaks go to `peaks`.
    auto start = [&](const std::string& file, bool withMarks = false, TPeaks* peaks = nullptr) {
        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (withMarks && pipe2(pipeFds, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
        const auto t0 = Clock::now();
        std::vector<std::string> environment = playerEnvironment();
        environment.push_back(std::string("QUILLANE_STARTUP_MARKS=") + (withMarks ? "3" : ""));
        const pid_t player = Spawn({file}, environment, &actions);
        posix_spawn_file_actions_destroy(&actions);
        if (pipeFds[1] >= 0)
            close(pipeFds[1]);
        while (!onScreen() && Clock::now() - t0 < std::chrono::seconds(30))
            std::this_thread::sleep_for(PollInterval);
        const double ms = Ms(Clock::now() - t0);
        if (peaks) {
            peaks->shown.push_back(PeakSoFarMb(player));
            std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
            peaks->settled.push_back(finish(player));
        } else {
            finish(player);
        }
        if (pipeFds[0] >= 0) {
            std::string text;
            char buffer[4096];
            for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, size_t(n));
            close(pipeFds[0]);
            const double origin = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                             t0.time_since_epoch()).count());
            // "NAME MICROSECONDS" a line; a name may have spaces.
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                const size_t space = line.rfind(' ');
                if (space == std::string::npos)
                    continue;
                const std::string name = line.substr(0, space);
                const double microseconds = std::atof(line.c_str() + space + 1);
                if (marks[name].size() < shownCount + 1)
                    marks[name].push_back((microseconds - origin) / 1000.0);
            }
            marks["on screen"].push_back(ms);
            ++shownCount;
        }
        // Black again before the next run.
        XClearWindow(x, root);
        XSync(x, False);
        return ms;
    };

    std::vector<double> shown, open;
    for (int i = 0; i < runs; ++i) {
        // Opening the album: reading it, decoding photo 0 and fitting it to the screen,
        // measured next to each start so both see the same machine load.
        {
            const auto t0 = Clock::now();
            TAlbumBrowser browser(album, Width, Height);
            open.push_back(Ms(Clock::now() - t0));
        }
        shown.push_back(start(album, true, &ours));
        if (!reference.empty())
            referenceShown.push_back(start(referenceAlbum, false, &referencePeaks));
        if (haveFeh) {
            // The viewer people would otherwise use, on the same photo and screen.
            const auto f0 = Clock::now();
            const pid_t feh = Spawn({"/usr/bin/feh", "--fullscreen", "--auto-zoom", photo0},
                                    {"DISPLAY=" + display, "HOME=" + dir.path().toStdString()});
            while (!onScreen(24) && Clock::now() - f0 < std::chrono::seconds(30))
                std::this_thread::sleep_for(PollInterval);
            fehShown.push_back(Ms(Clock::now() - f0));
            fehPeaks.shown.push_back(PeakSoFarMb(feh));
            std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
            fehPeaks.settled.push_back(finish(feh, SIGKILL));
            XClearWindow(x, root);
            XSync(x, False);
        }
        for (TPortableRuns& p : portables) {
            QDir(cache).removeRecursively();
            p.first.push_back(start(p.album));
            p.later.push_back(start(p.album));
            QDir(cache).removeRecursively();
            p.firstWithoutMusic.push_back(start(p.album + "-without-music"));
        }
    }
    // The whole of a running slide show: three 12 MP photos in turn, with transitions.
    std::vector<double> slideShowPeaks, referenceSlideShowPeaks;
    auto slideShow = [&](const std::string& file) {
        const pid_t player = Spawn({file}, playerEnvironment());
        std::this_thread::sleep_for(std::chrono::milliseconds(SlideShowMs));
        const double peak = finish(player);
        XClearWindow(x, root);
        XSync(x, False);
        return peak;
    };
    for (int i = 0; i < std::min(runs, 3); ++i) {
        slideShowPeaks.push_back(slideShow(slideShowAlbum));
        if (!reference.empty())
            referenceSlideShowPeaks.push_back(slideShow(referenceSlideShowAlbum));
    }
    XCloseDisplay(x);

    const double total = Median(shown), decodeFit = Median(open);
    std::printf("startup of a 12 MP photo-0 album on a %dx%d Xvfb screen, %d runs (medians)\n", Width, Height, runs);
    std::printf("  process start to photo 0 on the screen  %8.1f ms\n", total);
    std::printf("  of which opening + decode + fit          %8.1f ms\n", decodeFit);
    std::printf("  start-up overhead beyond decode + fit    %8.1f ms\n", total - decodeFit);
    // The split, from the player's own milestones in the order they came: each line is
    // the median time from the previous milestone. The album is opened and photo 0
    // fitted on a second thread while Qt starts, so those milestones come between Qt's.
    std::vector<std::pair<const char*, const char*>> phases = {
        {"main", "libraries loaded, main entered"},
        {"qt", "Qt started, screen known"},
        {"open", "window object made"},
        {"album read", "album opened: header, texts, photo table"},
        {"fitted", "photo 0 decoded + fitted"},
        {"painted", "window shown, first paint"},
        {"on screen", "on the X screen"},
    };
    std::erase_if(phases, [&](const auto& phase) { return marks[phase.first].size() != shownCount || shownCount == 0; });
    std::stable_sort(phases.begin(), phases.end(),
                     [&](const auto& a, const auto& b) { return Median(marks[a.first]) < Median(marks[b.first]); });
    double before = 0;
    for (const auto& [name, what] : phases) {
        const double at = Median(marks[name]);
        std::printf("    %-40s %8.1f ms  (at %6.1f)\n", what, at - before, at);
        before = at;
    }
    if (marks["album read"].size() == shownCount && marks["fitted"].size() == shownCount && shownCount > 0) {
        std::vector<double> inPlayer;
        for (size_t i = 0; i < shownCount; ++i)
            inPlayer.push_back(marks["fitted"][i] - marks["album read"][i]);
        std::printf("  overhead beyond the player's own decode + fit %5.1f ms  (goal <= 80)\n",
                    total - Median(inPlayer));
    }
    std::printf("  peak resident memory with photo 0 shown  %8.1f MB  (goal <= 80)\n", Median(ours.shown));
    std::printf("  peak resident memory, settled %4.1f s later %6.1f MB\n", SettleMs / 1000.0, Median(ours.settled));
    std::printf("  peak resident memory through a slide show  %6.1f MB  (%.1f s of 1 s steps, %zu runs)\n",
                Median(slideShowPeaks), SlideShowMs / 1000.0, slideShowPeaks.size());
    if (!reference.empty())
        std::printf("reference player %s, same album:  %8.1f ms, peak shown %.1f MB, settled %.1f MB\n",
                    reference.c_str(), Median(referenceShown), Median(referencePeaks.shown),
                    Median(referencePeaks.settled));
    if (!reference.empty())
        std::printf("reference player through the same slide show: peak %.1f MB\n", Median(referenceSlideShowPeaks));
    if (haveFeh)
        std::printf("feh --fullscreen --auto-zoom, same photo:  %8.1f ms (ratio ours/feh %.2f), peak shown %.1f MB, settled %.1f MB\n",
                    Median(fehShown), total / Median(fehShown), Median(fehPeaks.shown), Median(fehPeaks.settled));
    else
        std::printf("feh not installed (apt-get install feh): no comparison\n");
    if (!portables.empty()) {
        // Against the plain player as installed (stripped), since that is what a plain
        // album carries; the build's own player still has its debug sections.
        const std::string stripped = (dir.path() + "/player-stripped").toStdString();
        RunQuiet({"strip", "-o", stripped, BinDir + "/quillane-player"});
        const double debugBytes = double(QFileInfo(QString::fromStdString(BinDir + "/quillane-player")).size() -
                                         QFileInfo(QString::fromStdString(stripped)).size());
        auto overheadMb = [&](const std::string& portableAlbum, const std::string& plainAlbum) {
            return (double(QFileInfo(QString::fromStdString(portableAlbum)).size() -
                           QFileInfo(QString::fromStdString(plainAlbum)).size()) + debugBytes) / 1e6;
        };
        std::printf("portable album (goals: overhead <= 25 MB, later start within 50 ms of the plain player, "
                    "first start <= 0.4 s more than a later one)\n");
        std::printf("  %-44s", "");
        for (const TPortableRuns& p : portables)
            std::printf("%14s", p.label);
        std::printf("\n");
        auto row = [&](const char* what, auto value) {
            std::printf("  %-44s", what);
            for (const TPortableRuns& p : portables)
                std::printf("%14.1f", value(p));
            std::printf("\n");
        };
        row("overhead without music (MB)", [&](const TPortableRuns& p) { return overheadMb(p.album + "-without-music", silentAlbum); });
        row("overhead with MIDI music (MB)", [&](const TPortableRuns& p) { return overheadMb(p.album, album); });
        row("plain player to photo 0 (ms)", [&](const TPortableRuns&) { return total; });
        row("later start to photo 0 (ms)", [&](const TPortableRuns& p) { return Median(p.later); });
        row("  against the plain player (ms)", [&](const TPortableRuns& p) { return Median(p.later) - total; });
        row("first start, MIDI album (ms)", [&](const TPortableRuns& p) { return Median(p.first); });
        row("  against a later start (ms)", [&](const TPortableRuns& p) { return Median(p.first) - Median(p.later); });
        row("first start, album without music (ms)", [&](const TPortableRuns& p) { return Median(p.firstWithoutMusic); });
    }
    return 0;
}
