// The player on a real X server: an album made by quillane-album fills the screen
// with exactly the frame `quillane-album fit` computes for photo 0, the keys move
// through the album, and Esc ends the program with status 0.
#include "XServer.h"
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 800;
// The control panel may cover this corner (its tall size); it is not the photo.
const QRect PanelArea(0, 0, 482, 287);
// Generous bounds for a loaded machine; the test passes as soon as the screen is right.
constexpr auto Patience = std::chrono::seconds(60);

const std::string BinDir = QUILLANE_BIN_DIR;

std::string RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    std::string command;
    for (const std::string& e : env)
        command += e + " ";
    for (const std::string& a : argv)
        command += "'" + a + "' ";
    command += "2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "cannot run " + argv[0];
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    if (status != 0)
        output = "exit status " + std::to_string(status) + ": " + output;
    else
        output.clear();
    return output;
}

QImage Photo(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(seed * 70 % 360, 200, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 70 + 150) % 360, 255, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(width / 3, height / 2), width / 8, height / 8);
    return image;
}

// Pixels that differ between the screen and the expected frame, outside the panel.
int Differences(const QImage& screen, const QImage& expected)
{
    if (screen.size() != expected.size())
        return -1;
    int differences = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (!PanelArea.contains(x, y) && (screen.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                ++differences;
    return differences;
}

class PlayerOnXServer : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TXServer server{ScreenWidth, ScreenHeight};

    std::string Path(const char* name) { return (dir.path() + "/" + name).toStdString(); }

    QImage Screenshot()
    {
        const std::string shot = Path("screen.png");
        if (!RunTool({"import", "-display", server.Display, "-window", "root", shot}).empty())
            return {};
        return QImage(QString::fromStdString(shot));
    }

    // Waits until the screen shows the frame; returns the last difference count.
    int WaitForScreen(const QImage& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        int differences = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            differences = Differences(Screenshot(), expected);
            if (differences == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return differences;
    }

    // Waits for the player to end; its exit status, or -1 when it did not end.
    int WaitForEnd(pid_t player)
    {
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (waitpid(player, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(player, SIGKILL);
                waitpid(player, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t StartPlayer(const std::string& album)
    {
        return Spawn({album}, {"DISPLAY=" + server.Display, "QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy",
                               "TMPDIR=" + dir.path().toStdString()});
    }

    void Key(const char* key)
    {
        EXPECT_EQ(RunTool({"xdotool", "key", key}, {"DISPLAY=" + server.Display}), "") << key;
    }
};

} // namespace

TEST_F(PlayerOnXServer, ShowsPhotoZeroExactlyKeysMoveAndEscEnds)
{
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(Photo(900, 600, 1).save(QString::fromStdString(Path("p0.jpg")), "JPG", 90));
    ASSERT_TRUE(Photo(500, 700, 2).save(QString::fromStdString(Path("p1.jpg")), "JPG", 90));
    ASSERT_EQ(RunTool({BinDir + "/quillane-album", "create", "-o", Path("album"), "--player", BinDir + "/quillane-player",
                   "--interval", "65535", "--effects", "1", Path("p0.jpg"), Path("p1.jpg")}),
              "");
    const std::string size[] = {std::to_string(ScreenWidth), std::to_string(ScreenHeight)};
    ASSERT_EQ(RunTool({BinDir + "/quillane-album", "fit", Path("p0.jpg"), size[0], size[1], Path("f0.ppm")}), "");
    ASSERT_EQ(RunTool({BinDir + "/quillane-album", "fit", Path("p1.jpg"), size[0], size[1], Path("f1.ppm")}), "");
    const QImage frame0(QString::fromStdString(Path("f0.ppm")));
    const QImage frame1(QString::fromStdString(Path("f1.ppm")));
    ASSERT_EQ(frame0.size(), QSize(ScreenWidth, ScreenHeight));

    const pid_t player = StartPlayer(Path("album"));
    ASSERT_GT(player, 0);
    EXPECT_EQ(WaitForScreen(frame0), 0);

    RunTool({"xdotool", "mousemove", "640", "400"}, {"DISPLAY=" + server.Display}); // keys go where the pointer is
    Key("F2"); // the slide show off: the next photo is painted at once
    Key("Next");
    EXPECT_EQ(WaitForScreen(frame1), 0);

    Key("Escape");
    EXPECT_EQ(WaitForEnd(player), 0);
}

// The slide show on its own: a transition carries photo 0 over to photo 1 and ends on
// it exactly; Esc in the middle of the next one stops it and ends the program.
TEST_F(PlayerOnXServer, SlideShowTransitionsAndEscDuringOne)
{
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(Photo(900, 600, 4).save(QString::fromStdString(Path("p0.jpg")), "JPG", 90));
    ASSERT_TRUE(Photo(900, 600, 5).save(QString::fromStdString(Path("p1.jpg")), "JPG", 90));
    ASSERT_EQ(RunTool({BinDir + "/quillane-album", "create", "-o", Path("album"), "--player", BinDir + "/quillane-player",
                       "--interval", "1500", "--effects", "1,12,20", "--effect-order", "forward", Path("p0.jpg"),
                       Path("p1.jpg")}),
              "");
    ASSERT_EQ(RunTool({BinDir + "/quillane-album", "fit", Path("p1.jpg"), std::to_string(ScreenWidth),
                       std::to_string(ScreenHeight), Path("f1.ppm")}),
              "");
    const QImage frame1(QString::fromStdString(Path("f1.ppm")));

    const pid_t player = StartPlayer(Path("album"));
    ASSERT_GT(player, 0);
    EXPECT_EQ(WaitForScreen(frame1), 0); // after the first transition
    // Photo 1 stays 1.5 s; as soon as the screen changes the next transition (one
    // second long) is under way, and Esc lands in it.
    RunTool({"xdotool", "mousemove", "640", "400"}, {"DISPLAY=" + server.Display});
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (Differences(Screenshot(), frame1) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Key("Escape");
    EXPECT_EQ(WaitForEnd(player), 0);
}

// Ended by the system (the session's SIGTERM), the player shuts down as on Esc: the
// music it extracted to the temporary directory is deleted.
TEST_F(PlayerOnXServer, TerminationShutsDownAndDeletesTheExtractedMusic)
{
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(Photo(640, 480, 3).save(QString::fromStdString(Path("p0.jpg")), "JPG", 90));
    // One second of silence as a WAV file.
    std::string wav = "RIFF____WAVEfmt ";
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav += char((value >> (8 * i)) & 0xFF);
    };
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
    wav += "data";
    put(8000, 4);
    wav += std::string(8000, char(0x80));
    const uint32_t riffSize = uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[size_t(4 + i)] = char((riffSize >> (8 * i)) & 0xFF);
    FILE* out = fopen(Path("quiet.wav").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(wav.data(), 1, wav.size(), out);
    fclose(out);
    ASSERT_EQ(RunTool({BinDir + "/quillane-album", "create", "-o", Path("holiday.bin"), "--player",
                       BinDir + "/quillane-player", "--music", Path("quiet.wav"), Path("p0.jpg")}),
              "");

    const pid_t player = StartPlayer(Path("holiday.bin"));
    ASSERT_GT(player, 0);
    // The music lives in a directory of the player's own inside TMPDIR, open by the
    // device (its name may already be gone from the directory).
    const std::string ownDir = Path("quillane-");
    auto holdsMusicOpen = [&] {
        const std::filesystem::path fds = "/proc/" + std::to_string(player) + "/fd";
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (target.rfind(ownDir, 0) == 0 && target.find(".wav") != std::string::npos)
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!holdsMusicOpen() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(holdsMusicOpen()) << "the music was not extracted";
    kill(player, SIGTERM);
    EXPECT_EQ(WaitForEnd(player), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        EXPECT_NE(entry.path().filename().string().rfind("quillane-", 0), 0u)
            << entry.path() << ": the extracted music was left behind";
}
