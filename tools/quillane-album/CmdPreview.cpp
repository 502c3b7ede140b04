/*
 * Writes every frame of the chosen transitions, as PNG files, between two generated sample
 * pictures. RunPreview parses the size and the id list and creates the output folder. It builds
 * both samples once and reuses them for every transition. For each id it starts a new canvas
 * showing the outgoing picture and drives a TEffect toward the incoming one. Each progress step up
 * to 100 is written as one numbered file. A single random generator is shared by every
 * transition's effect.
 */
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Commands.h"
#include "FramePlan.h"
#include "TransitionNames.h"
#include "Random.h"
#include "ShowRules.h"
#include "ToolSupport.h"
#include "TransitionSupport.h"
#include "uEffect.h"

namespace {

// Two sample pictures that tell each other apart at a glance and show stretching and
// mirroring: a warm horizontal gradient under a light grid, a cool vertical gradient
// with diagonal stripes.
TBitmap SampleOutgoing(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    // The grid cell is at least 8 pixels. For example, a 640x480 screen gives min(640,480)/8 = 60.
    const int32_t cell = std::max(8, std::min(w, h) / 8);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        for (int32_t x = 0; x < w; ++x) {
            // t runs from 0 at the left edge to 255 at the right. max(1, w-1) keeps a 1-pixel-wide
            // image from dividing by zero, and the 64-bit product cannot overflow.
            const auto t = uint32_t(int64_t(x) * 255 / std::max(1, w - 1));
            const bool grid = x % cell == 0 || y % cell == 0;
            row[x] = grid ? 0xFFF0E0C0u : 0xFF000000u | (160 + t * 95 / 255) << 16 | (40 + t * 120 / 255) << 8 | 30u;
        }
    }
    return b;
}

TBitmap SampleIncoming(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    // The stripe width is at least 6 pixels. For example, a 640x480 screen gives 480/12 = 40.
    const int32_t stripe = std::max(6, std::min(w, h) / 12);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        const auto t = uint32_t(int64_t(y) * 255 / std::max(1, h - 1));
        for (int32_t x = 0; x < w; ++x) {
            // Bands run diagonally, because they alternate every `stripe` steps of x+y.
            const bool band = ((x + y) / stripe) % 2 == 0;
            const uint32_t g = band ? 90 + t / 3 : 150 + t / 3;
            row[x] = 0xFF000000u | 20u << 16 | g << 8 | (200 - t / 4);
        }
    }
    return b;
}

int RunPreview(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {"--size", "--id"}, {});
    if (!a.Has("--size"))
        throw EToolError("--size is missing");
    if (a.positional.size() != 1)
        throw EToolError("give one output folder OUTDIR");
    int32_t width = 0, height = 0;
    ParseSize(a.Get("--size"), width, height);
    // Without --id, all transitions 1 to 35 are drawn.
    const std::vector<uint8_t> ids = ParseIdList(a.Get("--id", "1-35"));
    const QString dir = QString::fromStdString(a.positional[0]);
    std::error_code error;
    // An existing folder is not an error. Any other failure is reported through the error_code and
    // becomes status 1.
    std::filesystem::create_directories(a.positional[0], error);
    if (error)
        throw std::runtime_error("cannot create the folder " + a.positional[0] + ": " + error.message());

    const TBitmap outgoing = SampleOutgoing(width, height);
    const TBitmap incoming = SampleIncoming(width, height);
    // One sequence of draws for every transition, as in a slide show.
    TRandom rng;
    rng.Randomize();
    for (const uint8_t id : ids) {
        // Frame after frame on one screen, as the slide show draws a transition.
        TCanvas canvas(width, height);
        // The canvas starts as the outgoing picture, and each frame is drawn on top of the
        // previous one.
        canvas.Image() = outgoing;
        TEffect effect(canvas, width, height);
        effect.UseGenerator(rng);
        effect.SetPicture(&incoming);
        effect.EffectType = id;
        int frame = 0;
        // Progress 0 is never drawn. frame counts the steps from 1, so the last file's number
        // equals the number of steps needed to reach 100.
        for (int32_t p = ProgressStep; p <= 100; p += ProgressStep) {
            effect.RenderFrameAt(p);
            char name[64];
            // The id and the frame are written as two digits, so the files sort in the order they
            // were drawn.
            std::snprintf(name, sizeof name, "effect-%02d-frame-%02d.png", int(id), ++frame);
            WritePng(canvas.Image(), QDir(dir).filePath(QString::fromLatin1(name)).toStdString());
        }
        // One summary line per transition gives the file range, the id and its readable name.
        std::printf("%s/effect-%02d-frame-01..%02d.png  %d %s\n", a.positional[0].c_str(), int(id), frame, int(id),
                    TransitionNames(id).Readable);
    }
    return 0;
}

} // namespace

// This entry registers the preview subcommand with its summary, usage text and Run function.
const TCommand PreviewCommand = {
    "preview", "write every frame of chosen transitions as PNG files",
    "Usage: quillane-album preview --size WxH [--id LIST] OUTDIR\n"
    "\n"
    "Writes every frame of the chosen transitions (LIST like 1-35 or 3,5,12-20; all 35\n"
    "by default) between two sample pictures on a WxH screen, drawn by the player's own\n"
    "engine, as OUTDIR/effect-II-frame-FF.png (II the transition, FF the frame 01..25),\n"
    "so an author can see each transition before choosing. OUTDIR is created if needed.\n",
    RunPreview,
};
