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
#include "PageMusic.h"
#include "PhotoSize.h"
#include "ShowRules.h"
#include "VideoError.h"
#include "WebPageWriter.h"

namespace {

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
    // Music every browser plays: as stored, or rendered and encoded once here.
    if (!parts.empty() && parts.back().Music) {
        const std::vector<uint8_t> music = file->ReadExact(parts.back().Offset, parts.back().Size, "the music");
        // Whether it loops goes by its name's extension, as in the player.
        const std::string ext = AlbumTextToUtf8(MusicExtOf(album.Header));
        try {
            content.Music = PageMusic(music, "music" + (ext.starts_with('.') ? ext : "." + ext));
        } catch (const EVideoInputError& e) {
            throw EToolError(albumPath + ": the album's music cannot be put in the page: " + e.what());
        }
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
