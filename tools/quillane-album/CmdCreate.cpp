/*
 * Builds the "create" command, which turns photos and options into an album executable. RunCreate
 * parses the options into a TAlbumPlan: player, interval, photo and effect orders, effect ids,
 * photo size, music and an optional show section. It then checks the output against every input,
 * decodes every photo and, when asked, fits the holds to the music. Only then does it hand the
 * plan to CreateAlbum, which writes the album and reports progress to a terminal counter. The
 * small parsers turn option text into plan values, or throw EToolError naming the option, so any
 * bad option stops the run before CreateAlbum is reached.
 */
#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "AlbumCreator.h"
#include "AlbumFormat.h"
#include "Commands.h"
#include "AlbumWriter.h"
#include "DefaultPlayer.h"
#include "FileLimits.h"
#include "AuthoringError.h"
#include "InterruptCleanup.h"
#include "MusicCheck.h"
#include "MusicFit.h"
#include "MusicSource.h"
#include "OutputCheck.h"
#include "PhotoSize.h"
#include "RegularFile.h"
#include "ShowJson.h"
#include "ShowRules.h"
#include "PhotoCheck.h"
#include "ToolSupport.h"

namespace {

// The highest transition id the effect list accepts; ids run from 1 to this, and the default list
// "1-35" names every one of them.
constexpr int MaxEffectId = 35;

// Matching is exact and case-sensitive, so "Forward" is refused; the error names the option passed
// in, so one function serves both --photo-order and --effect-order.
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
    // For "none" the vector is returned empty and the album holds no effect entries.
    std::vector<uint8_t> ids;
    if (list == "none")
        return ids;
    size_t start = 0;
    // The condition uses <= so that a trailing comma yields an empty last item, which is refused
    // rather than skipped: for "3," the first item is "3", start becomes 2, which equals the size,
    // and substr(2) is empty.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        // When there is no further comma, npos takes the rest of the string as the last item.
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty())
            throw EToolError("empty item in the effect list '" + list + "'");
        // Only the first dash splits an item: "1-2-3" gives "1" and "2-3", and the second part
        // then fails the digits-only check.
        const size_t dash = item.find('-');
        auto id = [&](const std::string& text) {
            // Digits only, so signs, spaces and a dash left over from a second dash are refused;
            // the six-digit cap keeps std::stoi from overflowing before the range check below.
            if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
                throw EToolError("'" + item + "' in the effect list is not an effect id or range");
            const int v = std::stoi(text);
            if (v < 1 || v > MaxEffectId)
                throw EToolError("unknown effect id " + text + " (ids are 1 to " + std::to_string(MaxEffectId) + ")");
            return v;
        };
        int from, to;
        if (dash == std::string::npos) {
            // A single id is handled as a range of one.
            from = to = id(item);
        } else {
            from = id(item.substr(0, dash));
            to = id(item.substr(dash + 1));
            if (to < from)
                throw EToolError("effect range " + item + " runs backwards");
        }
        // Ranges are expanded in place and duplicates are kept in the order given: "3,1-5" gives
        // 3,1,2,3,4,5, which is six entries.
        for (int v = from; v <= to; ++v)
            ids.push_back(uint8_t(v));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The limit counts expanded entries, not items, so it is checked after the loop: "1-35" given
    // eight times expands to 280 entries and is refused.
    if (ids.size() > 255)
        throw EToolError("an album holds at most 255 effect entries, the list has " + std::to_string(ids.size()));
    return ids;
}

// The show section the options ask for; none when no option asks for one, so that
// such an album is byte for byte what it was before the section existed.
std::optional<TShowSection> ShowOptions(const TParsedArgs& a, size_t photoCount)
{
    // Without --motion every photo's motion stays None; only "auto" and "none" are accepted as
    // values.
    TMotionKind motion = TMotionKind::None;
    if (a.Has("--motion")) {
        const std::string m = a.Get("--motion");
        if (m == "auto")
            motion = TMotionKind::Auto;
        else if (m != "none")
            throw EToolError("unknown motion '" + m + "' for --motion (use auto or none)");
    }
    // A show file takes precedence: its text goes to ShowFromJson together with the photo count
    // and the --motion kind as the default for photos it leaves unset. The read is capped at
    // MaxShowPayloadBytes, and any read error is rethrown as EToolError.
    if (a.Has("--show")) {
        const std::string path = a.Get("--show");
        std::vector<uint8_t> bytes;
        try {
            bytes = ReadWholeFile(path, "show file", MaxShowPayloadBytes);
        } catch (const std::exception& e) {
            throw EToolError(e.what());
        }
        return ShowFromJson(path, std::string(bytes.begin(), bytes.end()), photoCount, motion);
    }
    // Without a show file, the section is built only when --motion or --keep-names is given;
    // otherwise the plan gets no show section.
    if (!a.Has("--motion") && !a.Has("--keep-names"))
        return std::nullopt;
    // One default entry per photo, with only the motion kind set, so every other setting of each
    // photo stays at its default.
    TShowSection show;
    show.Photos.resize(photoCount);
    for (TShowPhoto& p : show.Photos)
        p.Motion.Kind = motion;
    return show;
}

// Sets every photo's hold so that one pass of the show ends with the music, keeping the
// ratios of the holds the options gave (the interval where they gave none).
void FitToMusic(TAlbumPlan& plan)
{
    // Checked before any file is read, so the error names the missing option rather than a failed
    // read.
    if (plan.MusicPath.empty())
        throw EToolError("fitting the show to the music needs --music");
    int64_t musicMs = 0;
    try {
        // The music's length in milliseconds; any failure to read it becomes EToolError.
        musicMs = MusicFileLengthMs(plan.MusicPath);
    } catch (const std::exception& e) {
        throw EToolError(e.what());
    }
    try {
        // FitPlanToMusic changes the holds in plan in place; its authoring errors are rewrapped
        // for the tool's error path.
        FitPlanToMusic(plan, musicMs);
    } catch (const EAuthoringError& e) {
        throw EToolError(e.what());
    }
}

// Every photo decodes whole (one cut short would show grey where it breaks off), or
// nothing is written. Too many photos are refused by CreateAlbum before any is read.
void CheckPhotos(const std::vector<std::string>& photos)
{
    // An oversized list is left to CreateAlbum's own refusal, so no photo is decoded for an album
    // that would be refused anyway.
    if (photos.size() <= MaxAlbumPhotos)
        for (const std::string& photo : photos)
            CheckPhoto(photo);
}

int RunCreate(const std::vector<std::string>& args)
{
    // The first list names the options that take a value, the second the flags that take none.
    const TParsedArgs a = ParseArgs(args,
                                    {"-o", "--output", "--player", "--title", "--description", "--interval",
#include "PhotoSize.h"
                                     "--photo-order", "--effects", "--effect-order", "--music", "--photo-size", "--show", "--motion"},
                                    {"--force", "--keep-names", "--fit-to-music"});
    // The value of --output serves as the default when -o is absent, so either spelling works;
    // giving both is refused on the next line.
    const std::string out = a.Get("-o", a.Get("--output"));
    if (a.Has("-o") && a.Has("--output"))
        throw EToolError("give the output once, with -o");
    if (out.empty())
        throw EToolError("no output file: give one with -o OUT");

    TAlbumPlan plan;
    plan.Photos = a.positional;
    plan.Player = a.Get("--player", DefaultPlayer());
    // The parsed range 0 to 65535 fits uint16_t exactly, so the cast loses nothing.
    plan.Interval = uint16_t(ParseInteger(a.Get("--interval", "5000"), 0, 65535, "--interval"));
    plan.PhotoOrder = ParseOrder(a.Get("--photo-order", "forward"), "--photo-order");
    plan.EffectOrder = ParseOrder(a.Get("--effect-order", "random"), "--effect-order");
    plan.Effects = ParseEffects(a.Get("--effects", "1-35"));
    plan.Title = a.Get("--title");
    plan.Description = a.Get("--description");
    try {
        // ParsePhotoSize signals bad text with std::invalid_argument; the option name is appended
        // so the message says which option was wrong.
        plan.PhotoSize = ParsePhotoSize(a.Get("--photo-size", "original"));
    } catch (const std::invalid_argument& e) {
        throw EToolError(std::string(e.what()) + " for --photo-size");
    }
    if (a.Has("--music")) {
        // The plan's music path is empty exactly when there is no music; later steps use that to
        // decide whether to list or fit music.
        plan.MusicPath = a.Get("--music");
        if (plan.MusicPath.empty())
            MusicExtension(plan.MusicPath); // throws: an empty name has no extension
    }
    // The photo count is passed so that a default show section has one entry per photo.
    plan.Show = ShowOptions(a, plan.Photos.size());
    // Every input is listed so that CheckOutput can refuse an OUT that names any of them; each
    // entry's label appears in its error message.
    std::vector<TCommandInput> inputs = {{plan.Player, "player"}};
    if (!plan.MusicPath.empty())
        inputs.push_back({plan.MusicPath, "music file"});
    if (a.Has("--show"))
        inputs.push_back({a.Get("--show"), "show file"});
    for (const std::string& photo : plan.Photos)
        inputs.push_back({photo, "photo"});
    // Runs before the slow photo decoding, so an unusable output is refused at once.
    CheckOutput(out, inputs, AlbumOutput, a.Has("--force"));
    CheckPhotos(plan.Photos);
    // Fitting comes after the photo checks, so the music is read only once every photo has passed.
    if (a.Has("--fit-to-music"))
        FitToMusic(plan);

    // A count on the terminal for albums that take a while: checking converts photos
    // that are not sRGB JPEGs, which takes seconds each.
    const bool tty = ::isatty(STDERR_FILENO);
    // Whether to show the counter is decided at the first count and kept for the rest: 60 photos
    // show it, and so do 10 photos in an album of 300 MiB, since 200 << 20 is 200 MiB.
    bool shown = false;
    auto progress = [&](const TCreateProgress& p) {
        if (!tty)
            return;
        // Deciding only when Done is 1 means the counter either appears from the first photo or
        // never appears, rather than starting partway through.
        if (p.Done == 1)
            shown = p.Total >= 50 || p.AlbumBytes >= (uint64_t(200) << 20);
        // Each "\r" redraws the same line, and the newline is written only when Done reaches
        // Total; the label follows the stage CreateAlbum reports.
        if (shown)
            std::cerr << (p.Stage == TCreateProgress::Writing ? "\rAdding photos: " : "\rChecking photos: ") << p.Done
                      << " of " << p.Total << (p.Done == p.Total ? "\n" : "") << std::flush;
    };
    // The interrupt cleanup is handed in so that the partly written file is removed on Ctrl+C, as
    // the help text describes.
    const TCreateResult r = CreateAlbum(plan, out, progress, nullptr, &TInterruptCleanup::Instance());
    // Prints a summary such as "out.bin: 1 photo, 2048 bytes", pluralising the photo count and
    // adding "music" with the stored extension only when the album has music.
    std::cout << out << ": " << r.PhotoCount << " photo" << (r.PhotoCount == 1 ? "" : "s")
              << (r.MusicExt.empty() ? "" : ", music " + r.MusicExt) << ", " << r.Bytes << " bytes\n";
    return 0;
}

} // namespace

// Ties the command's name, one-line summary and help text to RunCreate.
const TCommand CreateCommand = {
    "create", "write an album executable from photos (and music)",
    "Usage: quillane-album create -o OUT [options] PHOTO...\n"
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
    "  --photo-size WxH         scale photos larger than W x H down to fit inside it, like\n"
    "                           3840x2160 or 1920x1080 (default: original, no scaling)\n"
    "  --show FILE.json         per-photo settings: hold time, motion, caption (see below)\n"
    "  --motion auto|none       the motion of every photo the show file leaves unset\n"
    "                           (default none)\n"
    "  --keep-names             keep the photos' and the music's file names in the album\n"
    "  --fit-to-music           set the photos' hold times, keeping their ratios, so that\n"
    "                           the show (every photo once, transitions included) ends\n"
    "                           when the music does (a MIDI piece: one pass); needs --music\n"
    "\n"
    "The show file holds one object: {\"photos\": [ENTRY, ...], \"fit_to_music\": false},\n"
    "an ENTRY for each photo in album order, each key optional:\n"
    "  {\"hold_ms\": 4000,                 100 ms to one hour; default: the interval\n"
    "   \"motion\": \"auto\" | \"none\" | {\"from\": [x, y, w, h], \"to\": [x, y, w, h],\n"
    "             \"easing\": \"linear\" | \"ease-in-out\"},   rectangles in the photo's pixels\n"
    "   \"caption\": {\"text\": \"...\", \"place\": \"bottom\" | \"top\", \"size\": 0.05},\n"
    "             at most 1000 bytes and 5 lines; size a share of the screen's height, 0.01-0.25\n"
    "   \"name\": \"IMG_0001.JPG\"}            the name shown for it (default: its file's)\n"
    "Any of --show, --motion, --keep-names and --fit-to-music adds a show section to the\n"
    "album, which also keeps the original file names of the photos and the music; players\n"
    "made before it play such an album with the interval alone. Without them the album\n"
    "has none. The show file's \"fit_to_music\" is kept as given, with the holds as given:\n"
    "what info --json prints of a fitted album makes the same album again.\n"
    "\n"
    "Photos are JPEG, HEIC, AVIF, WebP, PNG or TIFF files (told by their contents) of at\n"
    "most 120 megapixels and 512 MiB; at most 65535 of them, and the album at most 4 GiB.\n"
    "Every input is a regular file (a named pipe or a device is refused).\n"
    "Inside the album every photo is a JPEG in sRGB colours. A JPEG without a colour\n"
    "profile or with an sRGB one that fits --photo-size is stored byte for byte, or upright\n"
    "(losslessly where its blocks allow) when its EXIF orientation says it is turned.\n"
    "Every other photo is converted once: colours to sRGB by its profile (Display P3,\n"
    "Adobe RGB...), turned upright, transparent parts put on black, 16-bit samples rounded\n"
    "to 8, scaled down to --photo-size, and encoded at quality 92 without chroma\n"
    "subsampling. Of a file that holds several images the primary one is taken.\n"
    "Each photo is decoded first: one cut short or damaged is refused with what is wrong.\n"
    "\n"
    "The album is written to a hidden .OUT.part-XXXXXX beside OUT and renamed at the end;\n"
    "Ctrl+C removes it, and part-files left in that folder by a writer that was killed are\n"
    "removed by the next create or video there.\n",
    RunCreate,
};
