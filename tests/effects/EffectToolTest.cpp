// quillane-album frame and preview, run as the author runs them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "QtBitmap.h"
#include "uEffect.h"

namespace {

int RunTool(const std::string& args)
{
    // The tool's path comes from the QUILLANE_ALBUM_TOOL macro; its error output is thrown away so
    // failing cases stay quiet.
    const std::string command = std::string(QUILLANE_ALBUM_TOOL) + " " + args + " 2>/dev/null";
    // The result is the exit code when the tool exited normally, and -1 when it did not, for
    // example when a signal killed it.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds an RGB32 image whose pixel at (x, y) is whatever the callback returns.
QImage Filled(int w, int h, uint32_t (*pixel)(int, int))
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, pixel(x, y));
    return image;
}

// Red grows with x and blue with y; at 40 x 30 these values pass 255 and spill into the next byte.
// B also sets the whole green byte, so A and B differ at every pixel.
uint32_t A(int x, int y) { return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16); }
uint32_t B(int x, int y) { return 0xFF00FF00u | uint32_t(x * 16) << 16 | uint32_t(y * 16); }

// Each test gets a fresh temporary directory holding a.png and b.png at 40 x 30, plus a 30 x 30
// square.png that the wrong-size case uses.
struct TToolFixture : ::testing::Test {
    QTemporaryDir dir;
    // Joins a file name onto the temporary directory and returns it as a std::string path for the
    // command line.
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    void SetUp() override
    {
        ASSERT_TRUE(Filled(40, 30, A).save(QString::fromStdString(Path("a.png"))));
        ASSERT_TRUE(Filled(40, 30, B).save(QString::fromStdString(Path("b.png"))));
        ASSERT_TRUE(Filled(30, 30, B).save(QString::fromStdString(Path("square.png"))));
    }
};

} // namespace

TEST_F(TToolFixture, FrameDrawsWhatTheEngineDraws)
{
    // Id 1 at 50 on 40 x 30: the band from 10 to 30 shows B, the rest still A.
    ASSERT_EQ(RunTool("frame --id 1 --progress 50 --size 40x30 --from " + Path("a.png") + " --to " + Path("b.png") + " " +
                  Path("one.png")),
              0);
    // Loads the frame the tool wrote and checks its size before checking any pixels.
    const QImage one(QString::fromStdString(Path("one.png")));
    ASSERT_EQ(one.size(), QSize(40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(one.pixel(x, y), (x >= 10 && x < 30) ? B(x, y) : A(x, y)) << x << "," << y;

    // A random transition with a seed repeats the engine's frame for that seed.
    for (int id : {13, 31, 35}) {
        // Every id writes to the same path, so each run overwrites the last one before it is
        // compared.
        const std::string out = Path("random.png");
        ASSERT_EQ(RunTool("frame --id " + std::to_string(id) + " --progress 40 --size 40x30 --from " + Path("a.png") +
                      " --to " + Path("b.png") + " --seed 4242 " + out),
                  0);
        // Redraws the same frame in process: the canvas shows A, the engine holds B, and the seed
        // and progress match the tool's arguments, so the pixels must match exactly.
        TCanvas canvas(40, 30);
        canvas.Image() = FromQImage(Filled(40, 30, A));
        TEffect effect(canvas, 40, 30);
        const TBitmap picture = FromQImage(Filled(40, 30, B));
        effect.SetPicture(&picture);
        effect.EffectType = uint8_t(id);
        // The seed is set after the picture and before the frame is drawn, in the same way --seed
        // sets it for the tool.
        effect.Generator().SetSeed(4242);
        effect.RenderFrameAt(40);
        EXPECT_EQ(FromQImage(QImage(QString::fromStdString(out))).Pixels, canvas.Image().Pixels) << id;
    }
}

// Each malformed command must exit with status 2 and must leave neither the output file nor the
// preview directory behind.
TEST_F(TToolFixture, BadArgumentsWriteNothing)
{
    const std::string from = " --from " + Path("a.png");
    const std::string to = " --to " + Path("b.png");
    const std::string out = " " + Path("bad.png");
    const std::string cases[] = {
        "frame --progress 50 --size 40x30" + from + to + out,               // no id
        "frame --id 1 --progress 101 --size 40x30" + from + to + out,       // progress too big
        "frame --id 256 --progress 1 --size 40x30" + from + to + out,       // id too big
        "frame --id 1 --progress 1 --size 40by30" + from + to + out,        // size
        "frame --id 1 --progress 1 --size 0x30" + from + to + out,
        "frame --id 1 --progress 1 --size 40x30 --from " + Path("square.png") + to + out, // wrong size
        "frame --id 1 --progress 1 --size 40x30 --from " + Path("none.png") + to + out,   // missing file
        "frame --id 1 --progress 1 --size 40x30" + from + to + " --seed -1" + out,
        "frame --id 1 --progress 1 --size 40x30" + from + to,                // no output
        "frame --id 1 --progress 1 --size 40x30 --colour red" + from + to + out,
        "preview --id 1-35 " + Path("bad"),                                  // no size
        "preview --size 40x30 --id 0-3 " + Path("bad"),
        "preview --size 40x30 --id 5-3 " + Path("bad"),
        "preview --size 40x30 --id 3,x " + Path("bad"),
    };
    for (const std::string& args : cases) {
        EXPECT_EQ(RunTool(args), 2) << args;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("bad.png")))) << args;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("bad")))) << args;
    }
    // An output that cannot be written fails.
    EXPECT_NE(RunTool("frame --id 1 --progress 1 --size 40x30" + from + to + " " + Path("no/such/dir.png")), 0);
}

// What the tool prints for each transition names it in words, as the maker does.
TEST_F(TToolFixture, PreviewNamesTheTransitionsInWords)
{
    // Unlike RunTool, this keeps the tool's standard output, because the printed names are what
    // the test checks.
    const std::string command = std::string(QUILLANE_ALBUM_TOOL) + " preview --size 8x6 --id 21,35 " + Path("named");
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[256];
    // The loop stops when fread returns 0, at end of file or on a read error.
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // A status of 0 from pclose means the tool exited with code 0.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_NE(out.find("21 Weave, left to right, bottom to top\n"), std::string::npos) << out;
    EXPECT_NE(out.find("35 Dissolve\n"), std::string::npos) << out;
    // The code-style identifier must not appear; only the name in words is printed.
    EXPECT_EQ(out.find("WeaveLeftRightBottomTop"), std::string::npos) << out;
}

TEST_F(TToolFixture, PreviewWritesEveryFrameOfTheChosenTransitions)
{
    const std::string out = Path("preview");
    // The ids are given as 5,3, but entryList sorts by name, so effect-03 comes first. Two ids of
    // 25 frames each give 50 files.
    ASSERT_EQ(RunTool("preview --size 40x30 --id 5,3 " + out), 0);
    QStringList files = QDir(QString::fromStdString(out)).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 50);
    EXPECT_EQ(files.first(), "effect-03-frame-01.png");
    EXPECT_EQ(files.last(), "effect-05-frame-25.png");
    // Every transition ends on the whole incoming picture.
    const QImage end3(QString::fromStdString(out + "/effect-03-frame-25.png"));
    const QImage end5(QString::fromStdString(out + "/effect-05-frame-25.png"));
    // Both final frames show the whole incoming picture, so they are equal images.
    EXPECT_EQ(end3, end5);
    // The first frame of id 5 must still differ from its last frame, so the transition is not
    // drawn all at once.
    EXPECT_NE(QImage(QString::fromStdString(out + "/effect-05-frame-01.png")), end5);
}
