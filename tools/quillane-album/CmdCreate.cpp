#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "AlbumFormat.h"
#include "AlbumReader.h"
#include "AlbumWriter.h"
#include "Commands.h"
#include "JpegDecoder.h"
#include "Orientation.h"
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

// A photo checked and ready: the bytes of a turned photo are kept, others are read
// again (byte for byte) while writing.
struct TPhoto {
    std::string path;
    uint64_t size = 0;
    std::vector<uint8_t> upright;
};

int RunCreate(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args,
                                    {"-o", "--output", "--player", "--title", "--description", "--interval",
                                     "--photo-order", "--effects", "--effect-order", "--music"},
                                    {});
    std::string out = a.Get("-o", a.Get("--output"));
    if (a.Has("-o") && a.Has("--output"))
        throw EToolError("give the output once, with -o");
    if (out.empty())
        throw EToolError("no output file: give one with -o OUT");
    const std::vector<std::string>& photoPaths = a.positional;
    if (photoPaths.empty())
        throw EToolError("no photos given");
    if (photoPaths.size() > 65535)
        throw EToolError("an album holds at most 65535 photos, " + std::to_string(photoPaths.size()) + " were given");

    const std::string player = a.Get("--player", DefaultPlayer());
    const uint16_t interval = uint16_t(ParseInteger(a.Get("--interval", "5000"), 0, 65535, "--interval"));
    const uint8_t photoOrder = ParseOrder(a.Get("--photo-order", "forward"), "--photo-order");
    const uint8_t effectOrder = ParseOrder(a.Get("--effect-order", "random"), "--effect-order");
    const std::vector<uint8_t> effects = ParseEffects(a.Get("--effects", "1-35"));
    const std::string title = a.Get("--title"), description = a.Get("--description");

    std::string musicPath = a.Get("--music"), musicExt;
    uint64_t musicSize = 0;
    if (a.Has("--music")) {
        const std::string name = musicPath.substr(musicPath.find_last_of('/') + 1);
        const size_t dot = name.find_last_of('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
            throw EToolError("music file " + musicPath + " has no extension (the player needs it to know the format)");
        musicExt = name.substr(dot);
        if (musicExt.size() > 10)
            throw EToolError("music file " + musicPath + " has the extension " + musicExt +
                             ", longer than the 10 characters an album can store");
        musicSize = FileSize(musicPath, "music file");
        if (musicSize == 0)
            throw EToolError("music file " + musicPath + " is empty");
    }

    const uint64_t playerSize = FileSize(player, "player");
    // An album appended to an album would hide the first.
    bool carriesAlbum = true;
    try {
        carriesAlbum = ReadAlbum(TAlbumFile(player)).Opened;
    } catch (const EAlbumError&) {
    }
    if (carriesAlbum)
        throw EToolError("player " + player + " already carries an album; use the plain quillane-player");

    // Every photo is checked before a byte is written.
    std::vector<TPhoto> photos(photoPaths.size());
    uint64_t total = playerSize + musicSize + AlbumTailSize(photos.size(), title.size(), description.size());
    for (size_t i = 0; i < photoPaths.size(); ++i) {
        TPhoto& p = photos[i];
        p.path = photoPaths[i];
        const std::vector<uint8_t> data = ReadWholeFile(p.path, "photo");
        if (!LooksLikeJpeg(data.data(), data.size()))
            throw EToolError("photo " + p.path + " is not a JPEG file");
        try {
            ReadJpegSize(data.data(), data.size());
        } catch (const EJpegError& e) {
            throw EToolError("photo " + p.path + " cannot be used: " + e.what());
        }
        p.upright = UprightJpeg(data.data(), data.size(), ("photo " + p.path).c_str());
        p.size = p.upright.empty() ? data.size() : p.upright.size();
        total += p.size;
        if (total > (uint64_t(1) << 32))
            throw EToolError("the album would pass 4 GiB (at photo " + p.path + "), the most its offsets can address");
    }
    if (total > (uint64_t(1) << 32))
        throw EToolError("the album would pass 4 GiB, the most its offsets can address");

    TAtomicFile file(out, 0755);
    TAlbumWriter writer([&file](const uint8_t* data, size_t size) { file.Write(data, size); });
    {
        const std::vector<uint8_t> program = ReadWholeFile(player, "player");
        writer.AppendProgram(program.data(), program.size());
    }
    const bool progress = ::isatty(STDERR_FILENO) && (photos.size() >= 50 || total >= (uint64_t(200) << 20));
    for (size_t i = 0; i < photos.size(); ++i) {
        const TPhoto& p = photos[i];
        if (!p.upright.empty()) {
            writer.AddPhoto(p.upright.data(), p.upright.size());
        } else {
            const std::vector<uint8_t> data = ReadWholeFile(p.path, "photo");
            if (data.size() != p.size)
                throw EToolError("photo " + p.path + " changed while the album was written");
            writer.AddPhoto(data.data(), data.size());
        }
        if (progress)
            std::cerr << "\rAdding photos: " << (i + 1) << " of " << photos.size() << std::flush;
    }
    if (progress)
        std::cerr << "\n";
    if (!musicPath.empty()) {
        const std::vector<uint8_t> music = ReadWholeFile(musicPath, "music file");
        if (music.size() != musicSize)
            throw EToolError("music file " + musicPath + " changed while the album was written");
        writer.AddMusic(music.data(), music.size());
    }
    writer.Finish(MakeHeader(interval, effects, photoOrder, effectOrder, musicExt), title, description);
    file.Commit();
    std::cout << out << ": " << photos.size() << " photo" << (photos.size() == 1 ? "" : "s")
              << (musicPath.empty() ? "" : ", music " + musicExt) << ", " << writer.Position() << " bytes\n";
    return 0;
}

} // namespace

const TCommand CreateCommand = {
    "create", "write an album executable from photos (and music)",
    "Usage: quillane-album create -o OUT [options] PHOTO.jpg...\n"
    "\n"
    "Writes OUT, an executable (mode 0755) that is the player with the album appended.\n"
    "Every input is checked first; on any error nothing is written (exit status 2).\n"
    "\n"
    "Options:\n"
    "  -o OUT                   the album to write\n"
    "  --player PATH            the player program (default: the portable player, quillane-player-portable)\n"
    "  --title T                the album's title\n"
    "  --description D          the album's description\n"
    "  --interval MS            slide-show interval in milliseconds, 0-65535 (default 5000)\n"
    "  --photo-order ORDER      forward, backward or random (default forward)\n"
    "  --effects LIST           transition ids 1-35, like 1-35 or 3,5,12-20, or none (default 1-35)\n"
    "  --effect-order ORDER     forward, backward or random (default random)\n"
    "  --music FILE             music to play (MIDI, WAV, OGG, MP3, FLAC); its extension\n"
    "                           (at most 10 characters with the dot) is stored\n"
    "\n"
    "Photos must be JPEG files; at most 65535 of them, and the album at most 4 GiB.\n"
    "A photo whose EXIF orientation says it is turned is stored upright (losslessly\n"
    "where its blocks allow); every other photo is stored byte for byte.\n",
    RunCreate,
};
