#include <iostream>

#include "Commands.h"
#include "OutputCheck.h"
#include "ToolSupport.h"
#include "TransitionSupport.h"
#include "uEffect.h"

namespace {

int RunFrame(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {"--id", "--progress", "--size", "--from", "--to", "--seed"}, {"--force"});
    for (const char* option : {"--id", "--progress", "--size", "--from", "--to"})
        if (!a.Has(option))
            throw EToolError(std::string(option) + " is missing");
    if (a.positional.size() != 1)
        throw EToolError("give one output file OUT.png");
    const auto id = uint8_t(ParseInteger(a.Get("--id"), 0, 255, "--id"));
    const auto progress = int32_t(ParseInteger(a.Get("--progress"), 0, 100, "--progress"));
    int32_t width = 0, height = 0;
    ParseSize(a.Get("--size"), width, height);
    const bool seeded = a.Has("--seed");
    const auto seed = seeded ? uint32_t(ParseInteger(a.Get("--seed"), 0, 0xFFFFFFFFll, "--seed")) : 0u;
    CheckOutput(a.positional[0], {{a.Get("--from"), "--from picture"}, {a.Get("--to"), "--to picture"}},
                PictureOutput, a.Has("--force"));
    const TBitmap screen = ReadFramePicture(a.Get("--from"), width, height, "--from");
    const TBitmap picture = ReadFramePicture(a.Get("--to"), width, height, "--to");

    // The player's engine on a screen showing A, drawing the frame at this progress.
    TCanvas canvas(width, height);
    canvas.Image() = screen;
    TEffect effect(canvas, width, height);
    effect.SetPicture(&picture);
    effect.EffectType = id;
    if (seeded)
        effect.Generator().SetSeed(seed);
    else
        effect.Generator().Randomize();
    effect.RenderFrameAt(progress);
    WritePng(canvas.Image(), a.positional[0]);
    std::cout << a.positional[0] << ": transition " << int(id) << " at " << progress << "\n";
    return 0;
}

} // namespace

const TCommand FrameCommand = {
    "frame", "write the screen after one transition frame",
    "Usage: quillane-album frame --id N --progress P --size WxH --from A.png --to B.png\n"
    "                            [--seed S] [--force] OUT.png\n"
    "\n"
    "Writes the screen after one frame of transition N (0 to 255; 1 to 35 draw, the\n"
    "others draw nothing) at progress P (0 to 100), exactly as the player draws it: the\n"
    "screen shows A and the incoming picture is B, both WxH pixels (see 'fit'). The\n"
    "random transitions use the program's generator seeded with S (0 to 4294967295)\n"
    "just before the frame; without --seed it is seeded from the clock as in the player.\n"
    "OUT is never A or B, and an existing OUT is replaced only when it is a PNG or PPM\n"
    "picture (or empty), unless --force is given.\n",
    RunFrame,
};
