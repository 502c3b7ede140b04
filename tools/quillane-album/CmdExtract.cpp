#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <sys/stat.h>

#include "AlbumExtract.h"
#include "AlbumOpen.h"
#include "AtomicFile.h"
#include "Commands.h"
#include "InterruptCleanup.h"
#include "OutputCheck.h"

namespace {

int RunExtract(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {}, {});
    if (a.positional.size() != 2)
        throw EToolError("give an album and a folder");
    // Every photo and the music are checked to lie within the file, the photos sharing
    // no byte, before anything is written: the photos written add up to at most the
    // album's own size.
    const std::unique_ptr<TAlbumFile> file(OpenAlbumFile(a.positional[0]));
    const TAlbumContents album = OpenAlbum(*file);
    const std::vector<TAlbumPart> parts = OpenAlbumParts(*file, album);
    const std::string dir = a.positional[1];
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        throw EToolError("cannot create folder " + dir + ": " + std::strerror(errno));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EToolError(dir + " is not a folder");

    // The folder may hold the album itself under one of these names.
    for (const TAlbumPart& part : parts)
        CheckOutputIsNoInput(dir + "/" + part.Name, {{a.positional[0], "album"}});
    std::string musicName;
    for (const TAlbumPart& part : parts) {
        TAtomicFile out(dir + "/" + part.Name, 0644, &TInterruptCleanup::Instance());
        try {
            CopyAlbumPart(*file, part, [&out](const uint8_t* data, size_t size) { out.Write(data, size); });
        } catch (const EAlbumError& e) {
            throw EToolError(e.what());
        }
        out.Commit();
        if (part.Music)
            musicName = part.Name;
    }
    std::cout << dir << ": " << album.Photos.size() << " photo" << (album.Photos.size() == 1 ? "" : "s")
              << (musicName.empty() ? "" : " and " + musicName) << "\n";
    return 0;
}

} // namespace

const TCommand ExtractCommand = {
    "extract", "write an album's photos and music to a folder",
    "Usage: quillane-album extract ALBUM DIR\n"
    "\n"
    "Writes the album's photos as DIR/page-000.jpg, page-001.jpg, ... and its music as\n"
    "DIR/music.EXT, byte for byte as stored. DIR is created when missing.\n",
    RunExtract,
};
