// quillane-album frame --id N --progress P --size WxH --from A.png --to B.png [--seed S] OUT.png
// The screen after one transition frame, drawn by the player's own engine.
#include <QImageReader>
#include <cstdio>
#include <string>

#include "EffectCommands.h"
#include "EffectToolSupport.h"
#include "QtBitmap.h"
#include "Random.h"
#include "uEffect.h"

namespace {

// This text is printed after every usage error message.
const char* const Usage =
    "usage: quillane-album frame --id N --progress P --size WxH --from A.png --to B.png [--seed S] OUT.png\n";

// The picture must be exactly the frame size. It is never scaled, so a mismatch is a usage error
// with status 2.
TBitmap ReadFrameImage(const std::string& path, int32_t width, int32_t height, const char* option)
{
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull())
        throw TUsageError(std::string(option) + ": cannot read " + path + ": " + reader.errorString().toStdString());
    if (image.width() != width || image.height() != height)
        throw TUsageError(std::string(option) + ": " + path + " is " + std::to_string(image.width()) + "x" +
                          std::to_string(image.height()) + ", not the frame size " + std::to_string(width) + "x" +
                          std::to_string(height) + " (quillane-album fit makes a frame-sized picture)");
    return FromQImage(image);
}

} // namespace

int FrameCommand(int argc, char** argv)
{
    try {
        std::string id, progress, size, from, to, seed, out;
        // Each known option takes the next argument as its value, and a repeated option keeps the
        // last one. A lone "-" is treated as the output name rather than an option.
        for (int i = 0; i < argc; ++i) {
            const std::string arg = argv[i];
            std::string* target = arg == "--id"         ? &id
                                  : arg == "--progress" ? &progress
                                  : arg == "--size"     ? &size
                                  : arg == "--from"     ? &from
                                  : arg == "--to"       ? &to
                                  : arg == "--seed"     ? &seed
                                                        : nullptr;
            if (target) {
                if (i + 1 >= argc)
                    throw TUsageError(arg + " needs a value");
                *target = argv[++i];
            } else if (arg.size() > 1 && arg[0] == '-') {
                throw TUsageError("unknown option " + arg);
            } else if (out.empty()) {
                out = arg;
            } else {
                throw TUsageError("one output file only; \"" + arg + "\" is one too many");
            }
        }
        // The required options are checked in this order, and only the first missing one is
        // reported.
        for (const auto& [value, name] : {std::pair{&id, "--id"}, {&progress, "--progress"}, {&size, "--size"},
                                          {&from, "--from"}, {&to, "--to"}})
            if (value->empty())
                throw TUsageError(std::string(name) + " is missing");
        if (out.empty())
            throw TUsageError("the output file OUT.png is missing");

        // Any id from 0 to 255 is accepted here, wider than ParseIdList's 1 to 35.
        const uint8_t effectId = uint8_t(ParseNumber(id, 0, 255, "--id"));
        const int32_t p = int32_t(ParseNumber(progress, 0, 100, "--progress"));
        int32_t width = 0, height = 0;
        ParseSize(size, width, height);
        // With no --seed, the 0 is never used, because Randomize is called instead below.
        const uint32_t seedValue = seed.empty() ? 0 : uint32_t(ParseNumber(seed, 0, 0xFFFFFFFFll, "--seed"));
        const TBitmap screen = ReadFrameImage(from, width, height, "--from");
        const TBitmap picture = ReadFrameImage(to, width, height, "--to");

        TCanvas canvas(width, height);
        // The canvas starts as the --from picture. A single RenderFrameAt call then draws only the
        // frame at progress p.
        canvas.Image() = screen;
        TEffect effect(canvas, width, height);
        effect.SetPicture(&picture);
        effect.EffectType = effectId;
        if (seed.empty())
            Randomize();
        else
            SetRandSeed(seedValue);
        effect.RenderFrameAt(p);
        // This inner catch makes a write failure status 1, separate from the usage errors caught
        // below.
        try {
            WritePng(canvas.Image(), QString::fromStdString(out));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quillane-album frame: %s\n", e.what());
            return 1;
        }
        return 0;
    } catch (const TUsageError& e) {
        // Usage errors print the reason followed by the usage line and exit with status 2.
        std::fprintf(stderr, "quillane-album frame: %s\n%s", e.what(), Usage);
        return 2;
    }
}
