#include <cstring>
#include <iostream>
#include <unistd.h>

#include "AlbumCreator.h"
#include "AlbumFormat.h"
#include "Commands.h"
#include "DefaultPlayer.h"
#include "InterruptCleanup.h"
#include "MusicCheck.h"
#include "OutputCheck.h"
#include "PhotoCheck.h"
#include "ToolSupport.h"

namespace {

constexpr int MaxEffectId = 35;

uint8_t ParseOrder(const std::string& text, const char* option)
{
    if (text == "random")
        return poRandom;
    if (text == "forward")
        return poForward;
    if (text == "backward")
        return poBackward;
    throw EToolError(std::string("unknown order '") + text + "' for " + option +
                     " (use forward, backward or random)");
}

// "1-35", "3,5,12-20" or "none".
std::vector<uint8_t> ParseEffects(const std::string& list)
{
    std::vector<uint8_t> ids;
    if (list == "none")
        return ids;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty())
            throw EToolError("empty item in the effect list '" + list + "'");
        const size_t dash = item.find('-');
        auto id = [&](const std::string& text) {
            if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
                throw EToolError("'" + item + "' in the effect list is not an effect id or range");
            const int v = std::stoi(text);
            if (v < 1 || v > MaxEffectId)
                throw EToolError("unknown effect id " + text + " (ids are 1 to " + std::to_string(MaxEffectId) + ")");
            return v;
        };
        int from, to;
        if (dash == std::string::npos) {
            from = to = id(item);
        } else {
            from = id(item.substr(0, dash));
            to = id(item.substr(dash + 1));
            if (to < from)
                throw EToolError("effect range " + item + " runs backwards");
        }
        for (int v = from; v <= to; ++v)
            ids.push_back(uint8_t(v));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (ids.size() > 255)
        throw EToolError("an album holds at most 255 effect entries, the list has " + std::to_string(ids.size()));
    return ids;
}

// Every photo decodes whole (one cut short would show grey where it breaks off), or
// nothing is written. Too many photos are refused by CreateAlbum before any is read.
void CheckPhotos(const std::vector<std::string>& photos)
{
    if (photos.size() <= MaxAlbumPhotos)
        for (const std::string& photo : photos)
            CheckPhoto(photo);
}

int RunCreate(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args,
                                    {"-o", "--output", "--player", "--title", "--description", "--interval",
                                     "--photo-order", "--effects", "--effect-order", "--music"},
                                    {"--force"});
    const std::string out = a.Get("-o", a.Get("--output"));
    if (a.Has("-o") && a.Has("--output"))
        throw EToolError("give the output once, with -o");
    if (out.empty())
        throw EToolError("no output file: give one with -o OUT");

    TAlbumPlan plan;
    plan.Photos = a.positional;
    plan.Player = a.Get("--player", DefaultPlayer());
    plan.Interval = uint16_t(ParseInteger(a.Get("--interval", "5000"), 0, 65535, "--interval"));
    plan.PhotoOrder = ParseOrder(a.Get("--photo-order", "forward"), "--photo-order");
    plan.EffectOrder = ParseOrder(a.Get("--effect-order", "random"), "--effect-order");
    plan.Effects = ParseEffects(a.Get("--effects", "1-35"));
    plan.Title = a.Get("--title");
    plan.Description = a.Get("--description");
    if (a.Has("--music")) {
        plan.MusicPath = a.Get("--music");
        if (plan.MusicPath.empty())
            MusicExtension(plan.MusicPath); // throws: an empty name has no extension
    }
    std::vector<TCommandInput> inputs = {{plan.Player, "player"}};
    if (!plan.MusicPath.empty())
        inputs.push_back({plan.MusicPath, "music file"});
    for (const std::string& photo : plan.Photos)
        inputs.push_back({photo, "photo"});
    CheckOutput(out, inputs, AlbumOutput, a.Has("--force"));
    CheckPhotos(plan.Photos);

    // A count on the terminal for albums that take a while.
    const bool tty = ::isatty(STDERR_FILENO);
    bool shown = false;
    auto progress = [&](const TCreateProgress& p) {
        if (!tty || p.Stage != TCreateProgress::Writing)
            return;
        if (p.Done == 1)
            shown = p.Total >= 50 || p.AlbumBytes >= (uint64_t(200) << 20);
        if (shown)
            std::cerr << "\rAdding photos: " << p.Done << " of " << p.Total << (p.Done == p.Total ? "\n" : "")
                      << std::flush;
    };
    const TCreateResult r = CreateAlbum(plan, out, progress, nullptr, &TInterruptCleanup::Instance());
    std::cout << out << ": " << r.PhotoCount << " photo" << (r.PhotoCount == 1 ? "" : "s")
              << (r.MusicExt.empty() ? "" : ", music " + r.MusicExt) << ", " << r.Bytes << " bytes\n";
    return 0;
}

} // namespace

const TCommand CreateCommand = {
    "create", "write an album executable from photos (and music)",
    "Usage: quillane-album create -o OUT [options] PHOTO.jpg...\n"
    "\n"
    "Writes OUT, an executable (mode 0755 as the umask allows) that is the player with the\n"
    "album appended. Every input is checked first; on any error nothing is written (exit\n"
    "status 2). OUT is never one of the inputs, and an existing OUT is replaced only when\n"
    "it is an album (or empty), unless --force is given.\n"
    "\n"
    "Options:\n"
    "  -o OUT                   the album to write\n"
    "  --force                  replace OUT even when it is not an album\n"
    "  --player PATH            the Quillane player to append the album to (default: the\n"
    "                           portable player, quillane-player-portable)\n"
    "  --title T                the album's title\n"
    "  --description D          the album's description\n"
    "  --interval MS            slide-show interval in milliseconds, 0-65535 (default 5000)\n"
    "  --photo-order ORDER      forward, backward or random (default forward)\n"
    "  --effects LIST           transition ids 1-35, like 1-35 or 3,5,12-20, or none (default 1-35)\n"
    "  --effect-order ORDER     forward, backward or random (default random)\n"
    "  --music FILE             music to play (MIDI, WAV, OGG, MP3, FLAC), told by its\n"
    "                           contents; its extension (at most 10 characters with the\n"
    "                           dot) is stored; at most 2 GiB\n"
    "\n"
    "Photos must be JPEG files of at most 120 megapixels and 512 MiB; at most 65535 of\n"
    "them, and the album at most 4 GiB. Every input is a regular file (a named pipe or a\n"
    "device is refused).\n"
    "A photo whose EXIF orientation says it is turned is stored upright (losslessly\n"
    "where its blocks allow); every other photo is stored byte for byte.\n"
    "Each photo is decoded first: one cut short or damaged is refused with what is wrong.\n"
    "\n"
    "The album is written to a hidden .OUT.part-XXXXXX beside OUT and renamed at the end;\n"
    "Ctrl+C removes it, and part-files left in that folder by a writer that was killed are\n"
    "removed by the next create or video there.\n",
    RunCreate,
};
