#include <algorithm>
#include <cctype>
#include <filesystem>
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
#include "PartFolder.h"
#include "PhotoSize.h"
#include "ShowRules.h"
#include "WebPageWriter.h"

namespace {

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
std::string ShowJson(const TAlbumContents& album, const std::string& title, const std::string& description,
                     const std::vector<std::string>& photoFiles)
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
    json += "]";
    if (!photoFiles.empty()) {
        json += ",\"photoFiles\":[";
        for (size_t i = 0; i < photoFiles.size(); ++i)
            json += (i ? "," : "") + JsonString(photoFiles[i]);
        json += "]";
    }
    return json + "}";
}

// The album's music as the page plays it (content.Music, content.MusicType): music the
// browser plays itself goes in as stored; MIDI is not in the page yet.
void PageMusic(TAlbumFile& file, const TAlbumContents& album, const std::vector<TAlbumPart>& parts,
               TWebPageContent& content)
{
    std::string musicExt = AlbumTextToUtf8(MusicExtOf(album.Header));
    if (musicExt.starts_with('.'))
        musicExt.erase(0, 1);
    if (!parts.empty() && parts.back().Music) {
        content.MusicType = MusicType(musicExt);
        if (!content.MusicType.empty())
            content.Music = file.ReadExact(parts.back().Offset, parts.back().Size, "the music");
        else
            std::cerr << "quillane-album web: the album's ." << musicExt << " music is not in the page (only "
                      << "music a browser plays itself is, for now)\n";
    }
}

// A site's folder: the page, its engine, each photo and the music a file of its own,
// and this marker, by which a later export knows the folder for one it may replace.
const char* const SiteMarker = ".quillane-site";

// Whether the site may be written at `dir`: never over the album or a folder holding it;
// over an existing folder only when it is an earlier site, an empty folder, or `force`.
void CheckSiteOutput(const std::string& dir, const std::string& albumPath, bool force)
{
    CheckOutputIsNoInput(dir, {{albumPath, "album"}});
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        if (!force)
            throw EToolError("the output " + dir + " exists and is not a folder; give --force to replace it");
        return;
    }
    std::error_code error;
    const std::filesystem::path album = std::filesystem::weakly_canonical(albumPath, error);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(dir, error);
    if (!error && std::mismatch(folder.begin(), folder.end(), album.begin(), album.end()).first == folder.end())
        throw EToolError("the output " + dir + " holds the album " + albumPath);
    if (force || ::access((dir + "/" + SiteMarker).c_str(), F_OK) == 0 ||
        std::filesystem::is_empty(dir, error))
        return;
    throw EToolError("the output " + dir + " is a folder that no web export wrote; give --force to replace it");
}

int WriteSite(const std::string& dir, TWebPageContent& content, const TWebPageFiles& files)
{
    std::vector<std::string> names = {"index.html", content.EngineFile, SiteMarker};
    names.insert(names.end(), content.PhotoFiles.begin(), content.PhotoFiles.end());
    if (!content.Music.empty()) {
        // Named as a web server's media types know it.
        std::string ext = content.MusicType.substr(content.MusicType.find('/') + 1);
        ext = ext == "mpeg" ? "mp3" : ext == "mp4" ? "m4a" : ext;
        content.MusicFile = "music." + ext;
        names.push_back(content.MusicFile);
    }
    TPartFolder folder(dir, {"photos"}, names);
    uint64_t written = 0;
    const auto write = [&](const std::string& name, std::string_view bytes) {
        folder.Write(name, bytes);
        written += bytes.size();
    };
    for (int32_t i = 0; i < content.PhotoCount; ++i) {
        const std::vector<uint8_t> photo = content.Photo(i);
        write(content.PhotoFiles[size_t(i)], std::string_view(reinterpret_cast<const char*>(photo.data()), photo.size()));
    }
    if (!content.MusicFile.empty())
        write(content.MusicFile, std::string_view(reinterpret_cast<const char*>(content.Music.data()), content.Music.size()));
    write(content.EngineFile, files.EngineJs);
    std::string page;
    WriteWebPage(content, files, [&](std::string_view piece) { page += piece; });
    write("index.html", page);
    write(SiteMarker, "A web site of a Quillane album, written by quillane-album web --site.\n");
    folder.Commit();
    std::cout << dir << ": " << content.PhotoCount << " photo" << (content.PhotoCount == 1 ? "" : "s") << ", "
              << written << " bytes in " << names.size() - 1 << " files\n";
    return 0;
}

int RunWeb(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {"--photo-size", "--site"}, {"--force"});
    const bool site = a.Has("--site");
    if (a.positional.size() != (site ? 1u : 2u))
        throw EToolError(site ? "give the album and the site's folder: ALBUM --site DIR"
                              : "give the album and the output page: ALBUM OUT.html (or ALBUM --site DIR)");
    const std::string& albumPath = a.positional[0];
    const std::string output = site ? a.Get("--site") : a.positional[1];
    if (output.empty())
        throw EToolError("give the site's folder: --site DIR");
    TPhotoSize photoSize;
    try {
        photoSize = ParsePhotoSize(a.Get("--photo-size", "original"));
    } catch (const std::invalid_argument& e) {
        throw EToolError(std::string(e.what()) + " for --photo-size");
    }
    struct stat st{};
    if (::stat(albumPath.c_str(), &st) != 0)
        throw EToolError("no album " + albumPath);
    if (site)
        CheckSiteOutput(output, albumPath, a.Has("--force"));
    else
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
    content.PhotoCount = int32_t(album.Photos.size());
    if (site) {
        content.EngineFile = "engine.js";
        for (int32_t i = 0; i < content.PhotoCount; ++i) {
            const std::string number = std::to_string(i + 1);
            content.PhotoFiles.push_back("photos/" + std::string(number.size() < 4 ? 4 - number.size() : 0, '0') +
                                         number + ".jpg");
        }
    }
    content.ShowJson = ShowJson(album, content.Title, content.Description, content.PhotoFiles);
    PageMusic(*file, album, parts, content);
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

    if (site)
        return WriteSite(output, content, files);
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
    "       quillane-album web ALBUM --site DIR [--photo-size WxH] [--force]\n"
    "\n"
    "Writes the album's slide show as one HTML file that plays in a web browser, on a\n"
    "phone too, opened from a file or from any web server: the photos, the title, the\n"
    "show's settings and the player's own engine (WebAssembly) are all in it, so every\n"
    "transition and every fitted photo is the player's, pixel for pixel. The page loads\n"
    "nothing from the network.\n"
    "\n"
    "  --site DIR        write the show as a folder for a web server instead: index.html,\n"
    "                    the engine, each photo and the music a file of its own, fetched\n"
    "                    as the show needs them, so an album of any size opens at once.\n"
    "                    Browsers fetch nothing from a page opened as a file: put the\n"
    "                    folder on a server; send the single file to open from a file.\n"
    "                    An existing DIR is replaced only when an earlier --site wrote it\n"
    "                    or it is empty (or with --force); never one holding the album.\n"
    "  --photo-size WxH  scale photos larger than W x H down to fit inside it, as create\n"
    "                    does, for a smaller page to send\n"
    "  --force           replace OUT even when it is not a web page\n"
    "\n"
    "The album is checked whole before anything is written; a damaged album is refused.\n"
    "Ctrl+C or a failure leaves no OUT (no DIR). Input errors (no album, a damaged one,\n"
    "an OUT that is the album, or an existing OUT that is not a web page without --force)\n"
    "exit with status 2.\n",
    RunWeb,
};
