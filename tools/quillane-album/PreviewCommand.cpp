// quillane-album preview --size WxH [--id LIST] OUTDIR
// Every frame of the chosen transitions between two sample pictures, as PNG files
// OUTDIR/effect-II-frame-FF.png (II the id, FF the frame 01..25), drawn by the
// player's own engine frame after frame on one screen, as the slide show draws them.
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <string>

#include "EffectCommands.h"
#include "EffectToolSupport.h"
#include "Random.h"
#include "uEffect.h"

namespace {

const char* const Usage = "usage: quillane-album preview --size WxH [--id LIST] OUTDIR   (LIST like 1-35 or 3,5,12-20)\n";

// Two sample pictures that tell each other apart at a glance and show stretching and
// mirroring: a warm horizontal gradient with a light grid, a cool vertical gradient
// with diagonal stripes.
TBitmap SampleOutgoing(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    // The grid spacing is an eighth of the shorter side, but never under 8 pixels: 800 by 600
    // gives 75.
    const int32_t cell = std::max(8, std::min(w, h) / 8);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        for (int32_t x = 0; x < w; ++x) {
            // t runs from 0 at the left edge to 255 at the right; max(1, w - 1) keeps a picture
            // one pixel wide from dividing by zero.
            const uint32_t t = uint32_t(int64_t(x) * 255 / std::max(1, w - 1));
            const bool grid = x % cell == 0 || y % cell == 0;
            // As t grows, red runs from 160 to 255 and green from 40 to 160; blue stays at 30.
            row[x] = grid ? 0xFFF0E0C0u : 0xFF000000u | (160 + t * 95 / 255) << 16 | (40 + t * 120 / 255) << 8 | 30;
        }
    }
    return b;
}

TBitmap SampleIncoming(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    // Stripes are a twelfth of the shorter side, at least 6 pixels: 800 by 600 gives 50.
    const int32_t stripe = std::max(6, std::min(w, h) / 12);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        const uint32_t t = uint32_t(int64_t(y) * 255 / std::max(1, h - 1));
        for (int32_t x = 0; x < w; ++x) {
            // Banding on x + y makes diagonal stripes that alternate every `stripe` steps.
            const bool band = ((x + y) / stripe) % 2 == 0;
            const uint32_t g = band ? 90 + t / 3 : 150 + t / 3;
            // Top to bottom, blue falls from 200 to 137 (200 - 255 / 4) and green rises by up to
            // 85.
            row[x] = 0xFF000000u | 20 << 16 | g << 8 | (200 - t / 4);
        }
    }
    return b;
}

} // namespace

int PreviewCommand(int argc, char** argv)
{
    try {
        std::string size, idList = "1-35", outDir;
        bool haveSize = false;
        for (int i = 0; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--size" || arg == "--id") {
                // A value-taking option as the last argument is a usage error.
                if (i + 1 >= argc)
                    throw TUsageError(arg + " needs a value");
                (arg == "--size" ? size : idList) = argv[++i];
                // An empty --size value still counts as given; ParseSize then judges it.
                haveSize = haveSize || arg == "--size";
            } else if (arg.size() > 1 && arg[0] == '-') {
                // A lone '-' is not taken as an option and falls through to become OUTDIR.
                throw TUsageError("unknown option " + arg);
            } else if (outDir.empty()) {
                outDir = arg;
            } else {
                throw TUsageError("one output folder only; \"" + arg + "\" is one too many");
            }
        }
        if (!haveSize)
            throw TUsageError("--size is missing");
        if (outDir.empty())
            throw TUsageError("the output folder OUTDIR is missing");
        int32_t width = 0, height = 0;
        ParseSize(size, width, height);
        const std::vector<uint8_t> ids = ParseIdList(idList);

        const QString dir = QString::fromStdString(outDir);
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "quillane-album preview: cannot create the folder %s\n", outDir.c_str());
            return 1;
        }
        const TBitmap outgoing = SampleOutgoing(width, height);
        const TBitmap incoming = SampleIncoming(width, height);
        Randomize();
        for (const uint8_t id : ids) {
            // Each effect gets a fresh canvas that starts as the outgoing picture, so no effect
            // begins from another's last frame.
            TCanvas canvas(width, height);
            canvas.Image() = outgoing;
            TEffect effect(canvas, width, height);
            effect.SetPicture(&incoming);
            effect.EffectType = id;
            int frame = 0;
            // Frames are drawn at p = Step, 2 Step, and so on up to 100: a Step of 4 gives 25
            // frames, 4 through 100.
            for (int32_t p = effect.Step; p <= 100; p += effect.Step) {
                effect.RenderFrameAt(p);
                char name[64];
                // Frames count from 1, so effect 3's first frame is effect-03-frame-01.png.
                std::snprintf(name, sizeof name, "effect-%02d-frame-%02d.png", int(id), ++frame);
                try {
                    WritePng(canvas.Image(), QDir(dir).filePath(QString::fromLatin1(name)));
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "quillane-album preview: %s\n", e.what());
                    return 1;
                }
            }
        }
        return 0;
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "quillane-album preview: %s\n%s", e.what(), Usage);
        // Usage errors exit with status 2, other failures with 1.
        return 2;
    }
}
