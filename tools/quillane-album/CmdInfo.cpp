/*
 * Prints one album's settings as aligned text, or with --json as a single JSON object. RunInfo
 * opens the album and reads its contents. It converts the title, the description and the music
 * extension to UTF-8 once, before the output branch, so both output forms print the same strings.
 * Text output names the stored order numbers through OrderName. When the album has a show section,
 * PrintShow lists each page's hold. With fit to music on, PrintShow also adds up one pass from
 * PhotoHoldTime and TransitionsTime.
 */
#include <iostream>
#include <memory>

#include "AlbumOpen.h"
#include "AlbumText.h"
#include "Commands.h"
#include "FitToMusic.h"
#include "ShowRules.h"
#include "ShowJson.h"

namespace {

// Any order byte other than the three known constants prints as "unknown", so a damaged header
// still displays; the caller prints the raw number beside the word.
const char* OrderName(uint8_t order)
{
    switch (order) {
    case poRandom: return "random";
    case poForward: return "forward";
    case poBackward: return "backward";
    default: return "unknown";
    }
}

// The show section's hold times and names, page by page.
void PrintShow(const TShowSection& show, const TAlbumHeader& h)
{
    std::cout << "Show:         fit to music " << (show.FitToMusic ? "on" : "off");
    if (!show.MusicName.empty())
        std::cout << "; music from " << show.MusicName;
    std::cout << "\n   page     hold  name\n";
    for (size_t i = 0; i < show.Photos.size(); ++i) {
        const TShowPhoto& p = show.Photos[i];
        char line[64];
        // A stored hold of 0 prints the album's interval with a star, which the footnote explains.
        // For example, HoldMs 0 with Interval 3000 prints "3000 ms*".
        if (p.HoldMs != 0)
            std::snprintf(line, sizeof line, "  %5zu %6u ms  ", i, p.HoldMs);
        else
            std::snprintf(line, sizeof line, "  %5zu %6u ms* ", i, unsigned(h.Interval));
        std::cout << line << p.Name << "\n";
    }
    std::cout << "  (* the album's interval)\n";
    if (show.FitToMusic) {
        // What the fit made: one pass, every photo once, ends with the music.
        const auto count = int32_t(show.Photos.size());
        // Holds are summed in 64 bits over indices 0..count-1, so a long show cannot overflow the
        // total. For example, three photos held 2000 ms each give holds of 6000, and the printed
        // pass adds TransitionsTime for the same count.
        const int64_t transitions = TransitionsTime(h, count);
        int64_t holds = 0;
        for (int32_t i = 0; i < count; ++i)
            holds += PhotoHoldTime(&show, h.Interval, i);
        std::cout << "  one pass of the show: " << holds + transitions << " ms (holds " << holds << " ms, transitions "
                  << transitions << " ms)\n";
    }
}

int RunInfo(const std::vector<std::string>& args)
{
    // There are no valued options, and --json is the only flag.
    const TParsedArgs a = ParseArgs(args, {}, {"--json"});
    if (a.positional.size() != 1)
        throw EToolError("give exactly one album");
    // The unique_ptr owns the opened file until RunInfo returns, on a throw too.
    const std::unique_ptr<TAlbumFile> file(OpenAlbumFile(a.positional[0]));
    const TAlbumContents album = OpenAlbum(*file);
    const TAlbumHeader& h = album.Header;
    const std::string title = AlbumTextToUtf8(album.TitleBytes);
    const std::string description = AlbumTextToUtf8(album.DescriptionBytes);
    const std::string musicExt = AlbumTextToUtf8(MusicExtOf(h));
    if (a.Has("--json")) {
        // The JSON is built by hand: strings go through JsonString, and the uint8_t fields are
        // cast to int so they print as numbers rather than characters.
        std::cout << "{\"photo_order\": " << int(h.PhotoOrder) << ", \"interval\": " << h.Interval
                  << ", \"music_offset\": " << h.MusicOffset << ", \"music_size\": " << h.MusicSize
                  << ", \"music_ext\": " << JsonString(musicExt) << ", \"effect_count\": " << int(h.EffectCount)
                  << ", \"effects\": [";
        // Only the first EffectCount entries of Effects are listed, in both output forms.
        for (int i = 0; i < h.EffectCount; ++i)
            std::cout << (i ? ", " : "") << int(h.Effects[i]);
        std::cout << "], \"effect_order\": " << int(h.EffectOrder) << ", \"photo_count\": " << h.PhotoCount
                  << ", \"title\": " << JsonString(title) << ", \"description\": " << JsonString(description)
                  << ", \"photos\": [";
        // The photos list comes from the parsed table, while photo_count above comes from the
        // header.
        for (size_t i = 0; i < album.Photos.size(); ++i)
            std::cout << (i ? ", " : "") << "{\"offset\": " << album.Photos[i].Offset
                      << ", \"size\": " << album.Photos[i].Size << "}";
        std::cout << "]";
        // The "show" key appears only when the album has a show section.
        if (album.Show)
            std::cout << ", \"show\": " << ShowToJson(*album.Show);
        std::cout << "}\n";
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
    // A music size of 0 is shown as "none", and the offset and extension are not printed.
    if (h.MusicSize == 0)
        std::cout << "none\n";
    else
        std::cout << musicExt << ", " << h.MusicSize << " bytes at offset " << h.MusicOffset << "\n";
    std::cout << "Photo table:\n   page       offset         size\n";
    for (size_t i = 0; i < album.Photos.size(); ++i) {
        char line[64];
        // Offsets and sizes are right-aligned in 12-character columns under the header printed
        // just above.
        std::snprintf(line, sizeof line, "  %5zu %12u %12u\n", i, album.Photos[i].Offset, album.Photos[i].Size);
        std::cout << line;
    }
    if (album.Show)
        PrintShow(*album.Show, h);
    return 0;
}

} // namespace

// This entry registers the subcommand's name, its one-line summary, its --help text and its Run
// function.
const TCommand InfoCommand = {
    "info", "show an album's settings, title, description and photo table",
    "Usage: quillane-album info ALBUM [--json]\n"
    "\n"
    "Shows the album's header, title, description and photo table.\n"
    "With --json, one object: photo_order, interval, music_offset, music_size, music_ext,\n"
    "effect_count, effects, effect_order, photo_count, title, description and photos\n"
    "(a list of {\"offset\", \"size\"}); orders as their stored numbers\n"
    "(0 random, 1 forward, 2 backward). An album with a show section has \"show\" too:\n"
    "{\"photos\": [...], \"fit_to_music\", \"music_name\"} in the form create --show reads,\n"
    "with each photo's original \"name\"; plain info then lists each photo's hold and name.\n",
    RunInfo,
};
