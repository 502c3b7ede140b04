// quillane-album's info and extract on albums that are cut short or damaged: refused
// with status 2, a message naming the file and what is wrong, and nothing written,
// within a small address space however large the damage claims the album to be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "AlbumTestUtil.h"
#include "ToolRun.h"

namespace {

// The tool run with at most 1 GiB of address space: far above what it needs, far below
// what a table of overlapping photos would have it allocate. A sanitizer reserves
// terabytes of address space for itself at the start, so its builds run without it.
TToolResult SmallTool(const TTempDir& dir, const std::vector<std::string>& args)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const char* const limit = "exec \"$0\" \"$@\"";
#else
    const char* const limit = "ulimit -v 1048576 && exec \"$0\" \"$@\"";
#endif
    std::vector<std::string> argv = {"sh", "-c", limit, QUILLANE_ALBUM_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", argv, dir.Path());
}

// An album of `count` photos behind a player, the first 1000 bytes long and the others
// empty, whose table is then rewritten: offset and size of each set by `entry`.
std::vector<uint8_t> Crafted(size_t count, const std::function<TPhotoEntry(size_t fileSize)>& entry)
{
    TAlbumParts parts;
    parts.Program = ElfProgram(1100000);
    parts.Photos.assign(count, std::vector<uint8_t>{});
    parts.Photos[0].assign(1000, 0xD8);
    std::vector<uint8_t> album = BuildAlbum(parts);
    const size_t table = album.size() - 8 - count * 8;
    for (size_t i = 0; i < count; ++i) {
        const TPhotoEntry e = entry(album.size());
        StoreU32(album, table + i * 8, e.Offset);
        StoreU32(album, table + i * 8 + 4, e.Size);
    }
    return album;
}

} // namespace

TEST(DamagedAlbumTool, InfoAndExtractRefuseItAndWriteNothing)
{
    TTempDir dir;
    TAlbumParts parts;
    parts.Program = ElfProgram(5000);
    parts.Photos = {SolidJpeg(0xFFFF0000), SolidJpeg(0xFF0000FF)};
    parts.Title = "Robust";
    parts.Description = "damaged";
    const std::vector<uint8_t> album = BuildAlbum(parts);
    WriteBytes(dir / "cut.album", std::vector<uint8_t>(album.begin(), album.begin() + 5200));
    // 65535 photos (1.6 MB), each the whole file; then each the whole of the photos' part.
    const std::vector<uint8_t> spanning = Crafted(65535, [](size_t size) { return TPhotoEntry{0, uint32_t(size)}; });
    WriteBytes(dir / "spanning.album", spanning);
    ASSERT_GT(spanning.size(), 1600000u);
    WriteBytes(dir / "overlapping.album", Crafted(65535, [](size_t) { return TPhotoEntry{1100000, 1000}; }));
    std::vector<uint8_t> negative = album;
    StoreU32(negative, LoadU32(album, album.size() - 8) + 284, uint32_t(-1));
    WriteBytes(dir / "negative.album", negative);
    // Music that reaches past the end: the photos would play, but extract, which writes
    // part by part, still writes nothing.
    TAlbumParts withMusic = parts;
    withMusic.Music.assign(100, 'M');
    withMusic.Header = MakeHeader(1000, {}, poForward, poForward, ".mid");
    std::vector<uint8_t> longMusic = BuildAlbum(withMusic);
    StoreU32(longMusic, LoadU32(longMusic, longMusic.size() - 8) + 8, 0x7FFFFFFF);
    WriteBytes(dir / "music.album", longMusic);

    // The commands, with ALBUM standing for the album's name.
    using TCommands = std::vector<std::vector<std::string>>;
    const TCommands extract = {{"extract", "ALBUM", "out"}};
    const TCommands all = {{"info", "ALBUM"}, {"info", "--json", "ALBUM"}, extract[0]};
    const struct {
        const char* album;
        std::string message;
        TCommands commands;
    } cases[] = {
        {"cut.album", "cut.album is incomplete or damaged", all},
        {"spanning.album",
         "spanning.album is damaged: photo 0 (" + std::to_string(spanning.size()) + " bytes at offset 0) lies outside",
         all},
        {"overlapping.album",
         "overlapping.album is damaged: photo 1 (1000 bytes at offset 1100000) shares bytes with photo 0", all},
        {"negative.album", "negative.album is damaged: the title's length is negative (-1)", all},
        {"music.album", "music.album is damaged: the music (2147483647 bytes at offset", extract},
    };
    const std::filesystem::path out = dir.Path() / "out";
    for (const auto& c : cases)
        for (std::vector<std::string> args : c.commands) {
            std::replace(args.begin(), args.end(), std::string("ALBUM"), std::string(c.album));
            const TToolResult r = SmallTool(dir, args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << c.album << ": " << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << args[0] << " " << c.album << ": " << r.err;
            EXPECT_EQ(r.out, "") << args[0] << " " << c.album;
            EXPECT_FALSE(std::filesystem::exists(out)) << args[0] << " " << c.album;
        }
}
