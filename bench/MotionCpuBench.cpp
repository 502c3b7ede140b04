// CPU use of the player while photos move, on a 1920 x 1080 Xvfb screen: an album of
// 12 MP photos that all move (auto pan and zoom, one with a caption) is played, and the
// player's CPU time is read from /proc over windows of several seconds, as a share of
// one core: for the whole process and for its UI thread (the drawing of every frame),
// the rest being the photo preparer, music and the slide show's pacing. Two albums:
// one whose first photo is held for a minute (holds: motion alone), and one with the
// shortest holds and a transition at every step (transitions over moving photos, one
// after the other; the next photo is decoded and prescaled on the preparer meanwhile).
// Prints the medians of the windows. Goal: under half of one core.
// Usage: motion_cpu_bench [WINDOWS] [SECONDS_PER_WINDOW]
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchStats.h"
#include "XServer.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
// The player is started, shows photo 0 and prepares the next before windows count.
constexpr int WarmUpMs = 4000;
const std::string BinDir = QUILLANE_BIN_DIR;

// A camera-like 4000 x 3000 photo: smooth light with fine grain, tinted by `tint` so
// that photos differ.
void WriteCameraPhoto(const QString& path, int tint)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 random(uint32_t(7 + tint));
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = 40 + tint * 30 + x * 120 / 4000 + grain(random);
            const int g = 60 + y * 150 / 3000 + grain(random);
            const int b = 120 + ((x / 37 + y / 53) % 7) * 12 - tint * 20 + grain(random);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    image.save(path, "JPG", 90);
}

// CPU time in ms of a whole process, or of one of its threads: utime + stime of a
// /proc stat file (clock ticks).
double StatCpuMs(const std::string& statPath)
{
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    if (fields.size() < 13)
        return 0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 / ticks;
}

struct TShares {
    std::vector<double> process, ui;
};

// Plays `album` and gives the shares of one core over `windows` windows of `seconds`.
TShares Measure(const std::string& album, const std::string& display, const std::string& dir, int windows,
                int seconds)
{
    const pid_t player = Spawn({album}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy",
                                         "TMPDIR=" + dir, "XDG_RUNTIME_DIR=" + dir, "XDG_CACHE_HOME=" + dir + "/cache"});
    TShares shares;
    if (player <= 0)
        return shares;
    const std::string process = "/proc/" + std::to_string(player) + "/stat";
    // The UI thread is the process's first thread: its id is the process's.
    const std::string ui = "/proc/" + std::to_string(player) + "/task/" + std::to_string(player) + "/stat";
    std::this_thread::sleep_for(std::chrono::milliseconds(WarmUpMs));
    for (int w = 0; w < windows; ++w) {
        const double t0 = Now(), p0 = StatCpuMs(process), u0 = StatCpuMs(ui);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = Now() - t0;
        shares.process.push_back((StatCpuMs(process) - p0) / wall);
        shares.ui.push_back((StatCpuMs(ui) - u0) / wall);
    }
    // The measuring is over: the player is asked to end, as a desktop's logout does.
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    return shares;
}

} // namespace

int main(int argc, char** argv)
{
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    std::vector<std::string> photos;
    for (int i = 0; i < 4; ++i) {
        photos.push_back(path + "/photo" + std::to_string(i) + ".jpg");
        WriteCameraPhoto(QString::fromStdString(photos.back()), i);
    }
    // Every photo moves; photo 0 carries a caption, drawn over it at every frame.
    const std::string show = path + "/show.json";
    {
        std::ofstream out(show);
        out << R"({"photos": [{"motion": "auto", "caption": {"text": "Harbour at dawn", "place": "bottom", "size": 0.05}},)"
            << R"( {"motion": "auto"}, {"motion": "auto"}, {"motion": "auto"}]})";
    }
    const std::string holds = path + "/holds", transitions = path + "/transitions";
    auto create = [&](const std::string& out, const std::string& interval, const std::string& effects) {
        std::vector<std::string> args = {BinDir + "/quillane-album", "create", "-o", out, "--player",
                                         BinDir + "/quillane-player", "--interval", interval, "--effects", effects,
                                         "--show", show};
        args.insert(args.end(), photos.begin(), photos.end());
        return RunQuiet(args) == 0;
    };
    if (!create(holds, "60000", "13") || !create(transitions, "100", "1,13,22,30")) {
        std::fprintf(stderr, "motion_cpu_bench: cannot make the albums with %s/quillane-album\n", BinDir.c_str());
        return 1;
    }
    const TXServer server(Width, Height);
    if (server.Display.empty()) {
        std::fprintf(stderr, "motion_cpu_bench: Xvfb did not start\n");
        return 1;
    }
    const TShares held = Measure(holds, server.Display, path, windows, seconds);
    const TShares moved = Measure(transitions, server.Display, path, windows, seconds);
    std::printf("player CPU on a %d x %d Xvfb screen, 4000 x 3000 photos moving (auto), %d windows of %d s, medians "
                "(share of one core; goal under 0.50)\n",
                Width, Height, windows, seconds);
    std::printf("  %-52s process %5.2f   UI thread %5.2f\n", "holds (motion alone, caption on):", Median(held.process),
                Median(held.ui));
    std::printf("  %-52s process %5.2f   UI thread %5.2f\n", "transitions one after another (ids 1, 13, 22, 30):",
                Median(moved.process), Median(moved.ui));
    return held.process.empty() || moved.process.empty() ? 1 : 0;
}
