#include <cctype>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "AlbumExtract.h"
#include "AlbumOpen.h"
#include "AlbumPhoto.h"
#include "AlbumCreator.h"
#include "AlbumText.h"
#include "AtomicFile.h"
#include "AuthoringError.h"
#include "Commands.h"
#include "InterruptCleanup.h"
#include "JpegDecoder.h"
#include "OutputCheck.h"
#include "PhotoSize.h"
#include "ShowRules.h"
#include "Thumbnail.h"
#include "WebPageWriter.h"

namespace {

// The page's thumbnails fill the player's grid cells (a box of 89 px) at two device
// pixels a CSS pixel, as phones and most laptops have, so they stay sharp there.
constexpr int32_t WebThumbnailBox = 2 * 89;

// The media type a browser plays music of this extension as; empty for music that
// needs rendering first (MIDI) or that browsers do not all play.
std::string MusicType(std::string ext)
{
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    static const std::pair<const char*, const char*> Types[] = {
        {"mp3", "audio/mpeg"}, {"ogg", "audio/ogg"},   {"oga", "audio/ogg"},  {"opus", "audio/ogg"},
        {"wav", "audio/wav"},  {"flac", "audio/flac"}, {"m4a", "audio/mp4"}, {"aac", "audio/aac"},
    };
    for (const auto& [name, type] : Types)
        if (ext == name)
            return type;
    return {};
}

// The show as the page plays it: the album's orders, interval and transitions, and each
// photo's hold by the show's rule (the page does no arithmetic of its own on them).
std::string ShowJson(const TAlbumContents& album, const std::string& title, const std::string& description)
{
    const TAlbumHeader& h = album.Header;
    const TShowSection* show = album.Show ? &*album.Show : nullptr;
    const auto count = int32_t(album.Photos.size());
    std::string json = "{\"title\":" + JsonString(title) + ",\"description\":" + JsonString(description) +
                       ",\"photoOrder\":" + std::to_string(h.PhotoOrder) + ",\"interval\":" +
                       std::to_string(h.Interval) + ",\"effectOrder\":" + std::to_string(h.EffectOrder) +
                       ",\"effects\":[";
    for (int i = 0; i < h.EffectCount; ++i)
        json += (i ? "," : "") + std::to_string(h.Effects[i]);
    json += "],\"photoCount\":" + std::to_string(count) + ",\"holds\":[";
    for (int32_t i = 0; i < count; ++i)
        json += (i ? "," : "") + std::to_string(PhotoHoldTime(show, h.Interval, i));
    json += "],\"names\":[";
    for (int32_t i = 0; i < count; ++i)
        json += (i ? "," : "") + JsonString(show ? show->Photos[size_t(i)].Name : std::string());
    return json + "]}";
}

int RunWeb(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {"--photo-size"}, {"--force"});
    if (a.positional.size() != 2)
        throw EToolError("give the album and the output page: ALBUM OUT.html");
    const std::string& albumPath = a.positional[0];
    const std::string& output = a.positional[1];
    TPhotoSize photoSize;
    try {
        photoSize = ParsePhotoSize(a.Get("--photo-size", "original"));
    } catch (const std::invalid_argument& e) {
        throw EToolError(std::string(e.what()) + " for --photo-size");
    }
    struct stat st{};
    if (::stat(albumPath.c_str(), &st) != 0)
        throw EToolError("no album " + albumPath);
    CheckOutput(output, {{albumPath, "album"}}, WebPageOutput, a.Has("--force"));

    // The whole album is checked before a byte is written: its structure, and each
    // photo's JPEG header.
    const std::unique_ptr<TAlbumFile> file(OpenAlbumFile(albumPath));
    const TAlbumContents album = OpenAlbum(*file);
    const std::vector<TAlbumPart> parts = OpenAlbumParts(*file, album);
    if (album.Photos.empty())
        throw EToolError(albumPath + " holds no photos");
    const auto readPhoto = [&](int32_t i) {
        const TAlbumPart& part = parts[size_t(i)];
        try {
            std::vector<uint8_t> bytes = file->ReadExact(part.Offset, part.Size, "photo");
            if (!LooksLikeJpeg(bytes.data(), bytes.size()))
                throw EToolError("");
            ReadJpegSize(bytes.data(), bytes.size());
            return bytes;
        } catch (const std::exception& e) {
            throw EToolError(albumPath + " is damaged: page " + std::to_string(i) + " is not a JPEG photo" +
                             (*e.what() ? std::string(" (") + e.what() + ")" : std::string()));
        }
    };
    for (int32_t i = 0; i < int32_t(album.Photos.size()); ++i)
        readPhoto(i);

    const TWebPageFiles& files = WebPageFiles();
    if (!files.HasEngine())
        throw std::runtime_error("this quillane-album was built without the web page's engine (emscripten was "
                                 "not installed when it was built)");

    TWebPageContent content;
    content.Title = AlbumTextToUtf8(album.TitleBytes);
    content.Description = AlbumTextToUtf8(album.DescriptionBytes);
    content.ShowJson = ShowJson(album, content.Title, content.Description);
    content.PhotoCount = int32_t(album.Photos.size());
    // Music the browser plays itself goes in as stored; MIDI is not in the page yet.
    std::string musicExt = AlbumTextToUtf8(MusicExtOf(album.Header));
    if (musicExt.starts_with('.'))
        musicExt.erase(0, 1);
    if (!parts.empty() && parts.back().Music) {
        content.MusicType = MusicType(musicExt);
        if (!content.MusicType.empty())
            content.Music = file->ReadExact(parts.back().Offset, parts.back().Size, "the music");
        else
            std::cerr << "quillane-album web: the album's ." << musicExt << " music is not in the page (only "
                      << "music a browser plays itself is, for now)\n";
    }
    // Counted on a terminal for an album long enough to wait for.
    const bool counted = ::isatty(STDERR_FILENO) && album.Photos.size() >= 50;
    content.Photo = [&](int32_t i) {
        if (counted)
            std::cerr << "\rWriting photos: " << i + 1 << " of " << album.Photos.size()
                      << (i + 1 == content.PhotoCount ? "\n" : "") << std::flush;
        std::vector<uint8_t> bytes = readPhoto(i);
        // Smaller photos for sharing: the same conversion as create's.
        try {
            std::vector<uint8_t> smaller = AlbumPhotoBytes(bytes.data(), bytes.size(), "page " + std::to_string(i),
                                                           photoSize, MaxPhotoPixels);
            return smaller.empty() ? bytes : smaller;
        } catch (const EAuthoringError& e) {
            throw EToolError(albumPath + " is damaged: " + e.what());
        }
    };
    // Small JPEGs made here, with the player's thumbnail scaling, so the page never
    // decodes a whole photo for its grid.
    content.Thumbnail = [&](int32_t i) {
        const std::vector<uint8_t> bytes = readPhoto(i);
        try {
            TBitmap thumbnail;
            DecodeThumbnail(bytes.data(), bytes.size(), thumbnail, WebThumbnailBox, WebThumbnailBox);
            return EncodeAlbumJpeg(thumbnail, "the thumbnail of page " + std::to_string(i));
        } catch (const EJpegError& e) {
            throw EToolError(albumPath + " is damaged: page " + std::to_string(i) + " does not decode (" + e.what() +
                             ")");
        } catch (const EAuthoringError& e) {
            throw EToolError(e.what());
        }
    };

    TAtomicFile out(output, 0644, &TInterruptCleanup::Instance());
    uint64_t written = 0;
    WriteWebPage(content, files, [&](std::string_view piece) {
        out.Write(piece.data(), piece.size());
        written += piece.size();
    });
    out.Commit();
    std::cout << output << ": " << album.Photos.size() << " photo" << (album.Photos.size() == 1 ? "" : "s") << ", "
              << written << " bytes\n";
    return 0;
}

} // namespace

const TCommand WebCommand = {
    "web", "write the slide show as one web page",
    "Usage: quillane-album web ALBUM OUT.html [--photo-size WxH] [--force]\n"
    "\n"
    "Writes the album's slide show as one HTML file that plays in a web browser, on a\n"
    "phone too, opened from a file or from any web server: the photos, the title, the\n"
    "show's settings and the player's own engine (WebAssembly) are all in it, so every\n"
    "transition and every fitted photo is the player's, pixel for pixel. The page loads\n"
    "nothing from the network.\n"
    "\n"
    "  --photo-size WxH  scale photos larger than W x H down to fit inside it, as create\n"
    "                    does, for a smaller page to send\n"
    "  --force           replace OUT even when it is not a web page\n"
    "\n"
    "The album is checked whole before anything is written; a damaged album is refused.\n"
    "Ctrl+C or a failure leaves no OUT. Input errors (no album, a damaged one, an OUT\n"
    "that is the album, or an existing OUT that is not a web page without --force) exit\n"
    "with status 2.\n",
    RunWeb,
};
