#include "WebPageExport.h"

#include <memory>

#include "AlbumCreator.h"
#include "AlbumOpen.h"
#include "AlbumPhoto.h"
#include "AlbumText.h"
#include "AtomicFile.h"
#include "AuthoringError.h"
#include "JpegDecoder.h"
#include "PageMusic.h"
#include "PartFolder.h"
#include "ShowRules.h"
#include "Thumbnail.h"
#include "VideoError.h"
#include "WebPageWriter.h"

namespace {

struct ECancelled {};

// The page's thumbnails fill the player's grid cells (a box of 89 px) at two device
// pixels a CSS pixel, as phones and most laptops have, so they stay sharp there.
constexpr int32_t WebThumbnailBox = 2 * 89;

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

// Writes the site's folder: the photos, the music, the engine, the page and the marker
// by which a later export knows the folder for one it may replace.
TWebPageResult WriteSite(const std::string& dir, TWebPageContent& content, const TWebPageFiles& files)
{
    std::vector<std::string> names = {"index.html", content.EngineFile, WebSiteMarker};
    names.insert(names.end(), content.PhotoFiles.begin(), content.PhotoFiles.end());
    if (!content.Music.Bytes.empty()) {
        // Named as a web server's media types know it.
        std::string ext = content.Music.Type.substr(content.Music.Type.find('/') + 1);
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
    const auto view = [](const std::vector<uint8_t>& bytes) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    for (int32_t i = 0; i < content.PhotoCount; ++i)
        write(content.PhotoFiles[size_t(i)], view(content.Photo(i)));
    if (!content.MusicFile.empty())
        write(content.MusicFile, view(content.Music.Bytes));
    write(content.EngineFile, files.EngineJs);
    std::string page;
    WriteWebPage(content, files, [&](std::string_view piece) { page += piece; });
    write("index.html", page);
    write(WebSiteMarker, "A web site of a Quillane album, written by quillane-album web --site.\n");
    folder.Commit();
    return {content.PhotoCount, written, int32_t(names.size() - 1)};
}

} // namespace

bool ExportWebPage(const TWebPageJob& job, const std::function<void(int, int)>& progress,
                   const std::atomic<bool>* cancel, TWebPageResult* result)
{
    const std::string& albumPath = job.Album;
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
        throw std::runtime_error("this program was built without the web page's engine (emscripten was not "
                                 "installed when it was built)");
    const auto poll = [&] {
        if (cancel && *cancel)
            throw ECancelled();
    };
    const int total = int(album.Photos.size()) + 1;
    try {
        TWebPageContent content;
        content.Title = AlbumTextToUtf8(album.TitleBytes);
        content.Description = AlbumTextToUtf8(album.DescriptionBytes);
        content.PhotoCount = int32_t(album.Photos.size());
        if (job.Site) {
            content.EngineFile = "engine.js";
            for (int32_t i = 0; i < content.PhotoCount; ++i) {
                const std::string number = std::to_string(i + 1);
                content.PhotoFiles.push_back("photos/" + std::string(number.size() < 4 ? 4 - number.size() : 0, '0') +
                                             number + ".jpg");
            }
        }
        content.ShowJson = ShowJson(album, content.Title, content.Description, content.PhotoFiles);
        // Music every browser plays: as stored, or rendered and encoded once here.
        if (!parts.empty() && parts.back().Music) {
            const std::vector<uint8_t> music = file->ReadExact(parts.back().Offset, parts.back().Size, "the music");
            // Whether it loops goes by its name's extension, as in the player.
            const std::string ext = AlbumTextToUtf8(MusicExtOf(album.Header));
            try {
                content.Music = PageMusic(music, "music" + (ext.starts_with('.') ? ext : "." + ext), poll);
            } catch (const EVideoInputError& e) {
                throw EToolError(albumPath + ": the album's music cannot be put in the page: " + e.what());
            }
        }
        progress(1, total);
        content.Photo = [&](int32_t i) {
            poll();
            std::vector<uint8_t> bytes = readPhoto(i);
            // Smaller photos for sharing: the same conversion as create's.
            try {
                std::vector<uint8_t> smaller = AlbumPhotoBytes(bytes.data(), bytes.size(),
                                                               "page " + std::to_string(i), job.PhotoSize,
                                                               MaxPhotoPixels);
                progress(i + 2, total);
                return smaller.empty() ? bytes : smaller;
            } catch (const EAuthoringError& e) {
                throw EToolError(albumPath + " is damaged: " + e.what());
            }
        };
        // Small JPEGs made here, with the player's thumbnail scaling, so the page never
        // decodes a whole photo for its grid.
        content.Thumbnail = [&](int32_t i) {
            poll();
            const std::vector<uint8_t> bytes = readPhoto(i);
            try {
                TBitmap thumbnail;
                DecodeThumbnail(bytes.data(), bytes.size(), thumbnail, WebThumbnailBox, WebThumbnailBox);
                return EncodeAlbumJpeg(thumbnail, "the thumbnail of page " + std::to_string(i));
            } catch (const EJpegError& e) {
                throw EToolError(albumPath + " is damaged: page " + std::to_string(i) + " does not decode (" +
                                 e.what() + ")");
            } catch (const EAuthoringError& e) {
                throw EToolError(e.what());
            }
        };

        if (job.Site) {
            const TWebPageResult site = WriteSite(job.Output, content, files);
            if (result)
                *result = site;
            return true;
        }
        TAtomicFile out(job.Output, 0644, job.Watch);
        uint64_t written = 0;
        WriteWebPage(content, files, [&](std::string_view piece) {
            out.Write(piece.data(), piece.size());
            written += piece.size();
        });
        poll();
        out.Commit();
        if (result)
            *result = {content.PhotoCount, written};
    } catch (const ECancelled&) {
        return false;
    }
    return true;
}
