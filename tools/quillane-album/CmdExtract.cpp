#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <sys/stat.h>

#include "AlbumOpen.h"
#include "AtomicFile.h"
#include "Commands.h"
#include "InterruptCleanup.h"
#include "OutputCheck.h"

namespace {

void WriteOut(const std::string& path, const std::vector<uint8_t>& data)
{
    TAtomicFile file(path, 0644, &TInterruptCleanup::Instance());
    file.Write(data.data(), data.size());
    file.Commit();
}

int RunExtract(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {}, {});
    if (a.positional.size() != 2)
        throw EToolError("give an album and a folder");
    const std::unique_ptr<TAlbumFile> file(OpenAlbumFile(a.positional[0]));
    const TAlbumContents album = OpenAlbum(*file);
    const std::string dir = a.positional[1];
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        throw EToolError("cannot create folder " + dir + ": " + std::strerror(errno));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EToolError(dir + " is not a folder");

    // Everything is read (and checked against the file's end) before anything is written.
    std::vector<std::vector<uint8_t>> photos;
    std::vector<uint8_t> music;
    try {
        for (const TPhotoEntry& e : album.Photos)
            photos.push_back(file->ReadExact(e.Offset, e.Size, "a photo's data"));
        if (album.Header.MusicSize)
            music = file->ReadExact(album.Header.MusicOffset, album.Header.MusicSize, "the music");
    } catch (const EAlbumError& e) {
        throw EToolError(e.what());
    }
    std::vector<std::string> names; // the photos', then the music's
    for (size_t i = 0; i < photos.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03zu.jpg", i);
        names.push_back(name);
    }
    std::string musicName;
    if (album.Header.MusicSize) {
        // The stored extension comes from the album: keep it inside the folder.
        std::string ext = MusicExtOf(album.Header);
        std::erase(ext, '/');
        std::erase(ext, '\0');
        musicName = "music" + ext;
        names.push_back(musicName);
    }
    // The folder may hold the album itself under one of these names.
    for (const std::string& name : names)
        CheckOutputIsNoInput(dir + "/" + name, {{a.positional[0], "album"}});
    for (size_t i = 0; i < photos.size(); ++i)
        WriteOut(dir + "/" + names[i], photos[i]);
    if (!musicName.empty())
        WriteOut(dir + "/" + musicName, music);
    std::cout << dir << ": " << photos.size() << " photo" << (photos.size() == 1 ? "" : "s")
              << (musicName.empty() ? "" : " and " + musicName) << "\n";
    return 0;
}

} // namespace

const TCommand ExtractCommand = {
    "extract", "write an album's photos and music to a folder",
    "Usage: quillane-album extract ALBUM DIR\n"
    "\n"
    "Writes the album's photos as DIR/page-000.jpg, page-001.jpg, ... and its music as\n"
    "DIR/music.EXT, byte for byte as stored. DIR is created when missing. Files of those\n"
    "names in DIR are replaced, but never the album itself (exit status 2, nothing\n"
    "written). ALBUM is a regular file of at most 4 GiB.\n",
    RunExtract,
};
