/*
 * Implements the two modes of the "frame" command. With --at, RunFrameAt opens the album, builds
 * the video's timeline for a size and seed, and draws the show at one instant through TShowPainter
 * into a PNG. Without it, RunFrame reads two pictures of the given size and runs one frame of a
 * single transition with the player's TEffect on a canvas that shows the first picture. Both modes
 * check the output before drawing.
 */
#include <iostream>

#include "Commands.h"
#include "AlbumFile.h"
#include "AlbumReader.h"
#include "OutputCheck.h"
#include "ShowPainter.h"
#include "ToolSupport.h"
#include "TransitionSupport.h"
#include "VideoExport.h"
#include "uEffect.h"

namespace {

// The show of an album at one instant, drawn as the video draws its frames.
int RunFrameAt(const TParsedArgs& a)
{
    // Options of the other mode are refused rather than ignored, so a mixed command line fails
    // instead of silently drawing something else.
    for (const char* option : {"--id", "--progress", "--from", "--to"})
        if (a.Has(option))
            throw EToolError(std::string(option) + " does not go with --at: give ALBUM --at MS OUT.png");
    if (a.positional.size() != 2)
        throw EToolError("give the album and one output file: frame ALBUM --at MS OUT.png");
    const std::string& albumPath = a.positional[0];
    const std::string& output = a.positional[1];
    // The instant may be 0 up to 2^40 ms; whether it falls within the show is checked once the
    // timeline is known.
    const int64_t at = ParseInteger(a.Get("--at"), 0, int64_t(1) << 40, "--at");
    int32_t width = 0, height = 0;
    // Width stays 0 when --size is absent, which later selects the default size from the album's
    // photos.
    if (a.Has("--size"))
        ParseSize(a.Get("--size"), width, height);
    uint32_t seed = 0;
    if (a.Has("--seed")) {
        seed = uint32_t(ParseInteger(a.Get("--seed"), 0, 0xFFFFFFFFll, "--seed"));
    } else {
        TRandom clock;
        clock.Randomize();
        seed = clock.Seed();
    }
    CheckOutput(output, {{albumPath, "album"}}, PictureOutput, a.Has("--force"));

    TTimeline timeline;
    {
        // The album file lives only inside this block; the painter later opens the album by its
        // path on its own.
        std::unique_ptr<TAlbumFile> file;
        try {
            file = std::make_unique<TAlbumFile>(albumPath);
        } catch (const std::exception& e) {
            throw EToolError(e.what());
        }
        std::vector<std::pair<int32_t, int32_t>> sizes;
        TAlbumContents album;
        try {
            album = ReadVideoAlbum(*file, sizes);
        } catch (const EVideoInputError& e) {
            throw EToolError(e.what());
        }
        if (width == 0)
            DefaultVideoSize(sizes, width, height);
        // The frame rate passed is 1000 / TransitionFrameMs, and the show section is passed only
        // when the album has one, otherwise null.
        timeline = BuildTimeline(album.Header, album.Header.PhotoCount, width, height, 1000 / TransitionFrameMs, seed,
                                 album.Show ? &*album.Show : nullptr);
    }
    // The show runs from 0 up to but not including DurationMs, and that length depends on the
    // seed, as the message says.
    if (at >= timeline.DurationMs)
        throw EToolError("--at " + std::to_string(at) + " is past the show's end: it lasts " +
                         std::to_string(timeline.DurationMs) + " ms with this seed");
    TShowPainter painter(albumPath, timeline);
    TBitmap screen;
    painter.DrawAt(double(at), screen);
    WritePng(screen, output);
    std::cout << output << ": the show at " << at << " ms, " << width << "x" << height << ", seed " << seed << "\n";
    return 0;
}

int RunFrame(const std::vector<std::string>& args)
{
    const TParsedArgs a =
        ParseArgs(args, {"--id", "--progress", "--size", "--from", "--to", "--seed", "--at"}, {"--force"});
    if (a.Has("--at"))
        return RunFrameAt(a);
    // In this mode all five options are required, while --seed stays optional.
    for (const char* option : {"--id", "--progress", "--size", "--from", "--to"})
        if (!a.Has(option))
            throw EToolError(std::string(option) + " is missing");
    if (a.positional.size() != 1)
        throw EToolError("give one output file OUT.png");
    // Any id from 0 to 255 is accepted; the help text says only 1 to 35 draw anything.
    const auto id = uint8_t(ParseInteger(a.Get("--id"), 0, 255, "--id"));
    const auto progress = int32_t(ParseInteger(a.Get("--progress"), 0, 100, "--progress"));
    int32_t width = 0, height = 0;
    ParseSize(a.Get("--size"), width, height);
    const bool seeded = a.Has("--seed");
    const auto seed = seeded ? uint32_t(ParseInteger(a.Get("--seed"), 0, 0xFFFFFFFFll, "--seed")) : 0u;
    CheckOutput(a.positional[0], {{a.Get("--from"), "--from picture"}, {a.Get("--to"), "--to picture"}},
                PictureOutput, a.Has("--force"));
    // Both pictures are read at the --size dimensions, and the option name is passed so any error
    // names the picture.
    const TBitmap screen = ReadFramePicture(a.Get("--from"), width, height, "--from");
    const TBitmap picture = ReadFramePicture(a.Get("--to"), width, height, "--to");

    // The player's engine on a screen showing A, drawing the frame at this progress.
    TCanvas canvas(width, height);
    // The canvas starts out showing A; the effect draws over it toward B.
    canvas.Image() = screen;
    TEffect effect(canvas, width, height);
    effect.SetPicture(&picture);
    effect.EffectType = id;
    // Seeding happens just before the frame is rendered, so the same seed always gives the same
    // random choices for this frame.
    if (seeded)
        effect.Generator().SetSeed(seed);
    else
        effect.Generator().Randomize();
    // Progress runs from 0 to 100, and only that one frame is drawn onto the canvas.
    effect.RenderFrameAt(progress);
    WritePng(canvas.Image(), a.positional[0]);
    std::cout << a.positional[0] << ": transition " << int(id) << " at " << progress << "\n";
    return 0;
}

} // namespace

const TCommand FrameCommand = {
    "frame", "write the show at an instant, or the screen after one transition frame",
    "Usage: quillane-album frame ALBUM --at MS [--size WxH] [--seed S] [--force] OUT.png\n"
    "       quillane-album frame --id N --progress P --size WxH --from A.png --to B.png\n"
    "                            [--seed S] [--force] OUT.png\n"
    "\n"
    "With --at, writes the album's show MS milliseconds after photo 0 is first shown,\n"
    "exactly as the player and the video draw it: the photo where its pan and zoom has\n"
    "it then, and the transition running then over the moving photos. The size defaults\n"
    "to the video's (the largest photo, up to 1920x1080); S seeds the random orders,\n"
    "transitions and motions as in 'video' (default: from the clock).\n"
    "\n"
    "Without --at:\n"
    "Writes the screen after one frame of transition N (0 to 255; 1 to 35 draw, the\n"
    "others draw nothing) at progress P (0 to 100), exactly as the player draws it: the\n"
    "screen shows A and the incoming picture is B, both WxH pixels (see 'fit'). The\n"
    "random transitions use the program's generator seeded with S (0 to 4294967295)\n"
    "just before the frame; without --seed it is seeded from the clock as in the player.\n"
    "OUT is never A or B, and an existing OUT is replaced only when it is a PNG or PPM\n"
    "picture (or empty), unless --force is given.\n",
    RunFrame,
};
