#include <iostream>
#include <memory>

#include "AlbumOpen.h"
#include "AlbumText.h"
#include "Commands.h"

namespace {

const char* OrderName(uint8_t order)
{
    switch (order) {
    case poRandom: return "random";
    case poForward: return "forward";
    case poBackward: return "backward";
    default: return "unknown";
    }
}

int RunInfo(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {}, {"--json"});
    if (a.positional.size() != 1)
        throw EToolError("give exactly one album");
    const std::unique_ptr<TAlbumFile> file(OpenAlbumFile(a.positional[0]));
    const TAlbumContents album = OpenAlbum(*file);
    const TAlbumHeader& h = album.Header;
    const std::string title = AlbumTextToUtf8(album.TitleBytes);
    const std::string description = AlbumTextToUtf8(album.DescriptionBytes);
    const std::string musicExt = AlbumTextToUtf8(MusicExtOf(h));
    if (a.Has("--json")) {
        std::cout << "{\"photo_order\": " << int(h.PhotoOrder) << ", \"interval\": " << h.Interval
                  << ", \"music_offset\": " << h.MusicOffset << ", \"music_size\": " << h.MusicSize
                  << ", \"music_ext\": " << JsonString(musicExt) << ", \"effect_count\": " << int(h.EffectCount)
                  << ", \"effects\": [";
        for (int i = 0; i < h.EffectCount; ++i)
            std::cout << (i ? ", " : "") << int(h.Effects[i]);
        std::cout << "], \"effect_order\": " << int(h.EffectOrder) << ", \"photo_count\": " << h.PhotoCount
                  << ", \"title\": " << JsonString(title) << ", \"description\": " << JsonString(description)
                  << ", \"photos\": [";
        for (size_t i = 0; i < album.Photos.size(); ++i)
            std::cout << (i ? ", " : "") << "{\"offset\": " << album.Photos[i].Offset
                      << ", \"size\": " << album.Photos[i].Size << "}";
        std::cout << "]}\n";
        return 0;
    }
    std::cout << "Title:        " << title << "\n"
              << "Description:  " << description << "\n"
              << "Photos:       " << h.PhotoCount << ", " << OrderName(h.PhotoOrder) << " order ("
              << int(h.PhotoOrder) << ")\n"
              << "Interval:     " << h.Interval << " ms\n"
              << "Effects:      " << int(h.EffectCount) << ", " << OrderName(h.EffectOrder) << " order ("
              << int(h.EffectOrder) << ")" << (h.EffectCount ? ":" : "");
    for (int i = 0; i < h.EffectCount; ++i)
        std::cout << " " << int(h.Effects[i]);
    std::cout << "\nMusic:        ";
    if (h.MusicSize == 0)
        std::cout << "none\n";
    else
        std::cout << musicExt << ", " << h.MusicSize << " bytes at offset " << h.MusicOffset << "\n";
    std::cout << "Photo table:\n   page       offset         size\n";
    for (size_t i = 0; i < album.Photos.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "  %5zu %12u %12u\n", i, album.Photos[i].Offset, album.Photos[i].Size);
        std::cout << line;
    }
    return 0;
}

} // namespace

const TCommand InfoCommand = {
    "info", "show an album's settings, title, description and photo table",
    "Usage: quillane-album info ALBUM [--json]\n"
    "\n"
    "Shows the album's header, title, description and photo table.\n"
    "With --json, one object: photo_order, interval, music_offset, music_size, music_ext,\n"
    "effect_count, effects, effect_order, photo_count, title, description and photos\n"
    "(a list of {\"offset\", \"size\"}); orders as their stored numbers\n"
    "(0 random, 1 forward, 2 backward).\n",
    RunInfo,
};
