// quillane-album given careless and hostile command lines: an output that is one of
// the inputs or some other file, inputs that are no regular files (a named pipe, a
// device, a folder) or far too large, a JPEG as the player, text as music, a photo that
// claims more pixels than any camera makes. Nothing may be destroyed, nothing may hang.
#include <gtest/gtest.h>

#include <QImage>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <ranges>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "AlbumReader.h"
#include "AlbumTestUtil.h"
#include "AtomicFile.h"
#include "ToolRun.h"

namespace fs = std::filesystem;

namespace {

// Far longer than any of these commands takes, only so that a tool that waits for ever
// ends as a failure; and an address space that a tool reading a huge file whole would
// pass, while a refusal stays far below it. A sanitizer reserves terabytes of address
// space for itself at the start, so its builds run without that limit.
constexpr unsigned HangSeconds = 30;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
std::vector<std::pair<int, rlim_t>> AddressSpace(rlim_t bytes)
{
    return Sanitized ? std::vector<std::pair<int, rlim_t>>{} : std::vector<std::pair<int, rlim_t>>{{RLIMIT_AS, bytes}};
}

TBoundedResult Tool(const fs::path& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {QUILLANE_ALBUM_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgramWithin(QUILLANE_ALBUM_TOOL, argv, dir, HangSeconds, AddressSpace(rlim_t(2) << 30));
}

// Every name in the folder (and its folders) with what it is: a link's target, a
// pipe, a folder, a regular file's bytes (a large one's size and change time).
std::map<std::string, std::string> Snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = "mode " + std::to_string(st.st_mode) + " inode " + std::to_string(st.st_ino) + ": ";
        if (S_ISLNK(st.st_mode)) {
            what += "link to " + fs::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode) && st.st_size <= (1 << 20)) {
            const auto bytes = ReadBytes(e.path());
            what += std::string(bytes.begin(), bytes.end());
        } else {
            what += std::to_string(st.st_size) + " bytes, changed " + std::to_string(st.st_ctim.tv_sec) + "." +
                    std::to_string(st.st_ctim.tv_nsec);
        }
        seen[name] = what;
    }
    return seen;
}

void Sparse(const std::string& path, uint64_t bytes, const std::vector<uint8_t>& head = {})
{
    WriteBytes(path, head);
    fs::resize_file(path, bytes);
}

void Fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// A real progressive JPEG whose frame header is changed to claim 11584 x 11584 pixels,
// 134 megapixels: just below what the decoder takes, and large enough (a byte for every
// 4096 pixels) for its header to pass as a photo's.
std::vector<uint8_t> PixelBomb()
{
    TBitmap noise;
    noise.SetSize(200, 200);
    uint32_t seed = 3;
    for (auto& p : noise.Pixels)
        p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    std::vector<uint8_t> jpeg = testjpeg::Encode(noise, testjpeg::TKind::Rgb, 98, true);
    EXPECT_GT(jpeg.size(), size_t(134189056 / 4096));
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = 11584 >> 8, jpeg[i + 6] = 11584 & 0xFF; // height
            jpeg[i + 7] = 11584 >> 8, jpeg[i + 8] = 11584 & 0xFF; // width
            break;
        }
    return jpeg;
}

void WritePng(const std::string& path, uint32_t colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// The inputs of every case: photos, a player, music, an album, pictures, links to them,
// named pipes, a folder, and files that are none of these.
struct TFixture {
    TTempDir dir;
    TFixture()
    {
        WriteBytes(dir / "player", FakePlayer(1000));
        WriteBytes(dir / "a.jpg", SolidJpeg(0xFF804020));
        WriteBytes(dir / "b.jpg", SolidJpeg(0xFF204080));
        WriteBytes(dir / "-h", SolidJpeg(0xFF208040)); // a photo named like an option
        WriteBytes(dir / "song.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
        WriteBytes(dir / "notes.mid", {'l', 'a', ' ', 'l', 'a', '\n'});
        WriteBytes(dir / "keep.txt", {'m', 'i', 'n', 'e', '\n'});
        WriteBytes(dir / "clip.webm", {'n', 'o', 't', ' ', 'a', ' ', 'v', 'i', 'd', 'e', 'o'});
        WriteBytes(dir / "tune.m4a", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'M', '4', 'A', ' '});
        WriteBytes(dir / "big.jpg", PixelBomb());
        WritePng(dir / "from.png", 0xFFFF0000);
        WritePng(dir / "to.png", 0xFF0000FF);
        {
            TAlbumParts parts;
            parts.Program = FakePlayer();
            parts.Photos = {SolidJpeg(0xFF00FF00), SolidJpeg(0xFF0000FF)};
            parts.Header = MakeHeader(200, {1});
            WriteBytes(dir / "show.mp4", BuildAlbum(parts)); // an album with a video's name
            parts.Photos[1] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'};
            WriteBytes(dir / "damaged-album", BuildAlbum(parts));
        }
        fs::create_symlink("a.jpg", dir / "link.jpg");
        fs::create_symlink("a.jpg", dir / "link.png");
        fs::create_hard_link(dir / "a.jpg", dir / "hard.jpg");
        fs::create_directory(dir / "folder");
        fs::create_directory(dir / "mine"); // a folder of someone's own
        WriteBytes(dir / "mine/keep.txt", {'m', 'i', 'n', 'e', '\n'});
        for (const char* pipe : {"pipe.jpg", "pipe.mid", "pipe", "pipe.png"})
            Fifo(dir / pipe);
        // Sparse: they cost nothing until read.
        Sparse(dir / "huge.jpg", (uint64_t(512) << 20) + 1, SolidJpeg(0xFF808080));
        Sparse(dir / "huge.wav", (uint64_t(2) << 30) + 1, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
        Sparse(dir / "huge-album", (uint64_t(4) << 30) + 1);
    }
};

} // namespace

// Each command line is refused with the reason, naming the file, at once (none waits
// on a named pipe) and without reading more than a refusal needs; afterwards every file
// in the folder is as it was and nothing was added.
TEST(QuillaneAlbumToolFiles, HarmfulCommandLinesAreRefusedAndChangeNothing)
{
    // create with a player, frame on 8 x 8 pictures, each with the arguments after them.
    auto create = [](std::vector<std::string> more) {
        more.insert(more.begin(), {"create", "-o", "out", "--player", "player"});
        return more;
    };
    auto frame = [](std::vector<std::string> more) {
        more.insert(more.begin(), {"frame", "--id", "1", "--progress", "50", "--size", "8x8"});
        return more;
    };
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        // An output that is an input, through any name, or a file of another kind.
        {{"create", "-o", "a.jpg", "--player", "player", "b.jpg", "a.jpg"}, 2, "the output a.jpg is the photo a.jpg"},
        {{"create", "-o", "a.jpg", "a.jpg"}, 2, "the output a.jpg is the photo a.jpg"},
        {{"create", "-o", "a.jpg", "--player", "player", "b.jpg"}, 2,
         "the output a.jpg exists and is not an album; give --force"},
        {{"create", "-o", "link.jpg", "--player", "player", "a.jpg"}, 2, "the output link.jpg is the photo a.jpg"},
        {{"create", "-o", "hard.jpg", "--force", "--player", "player", "a.jpg"}, 2,
         "the output hard.jpg is the photo a.jpg"},
        {{"create", "-o", "song.mid", "--player", "player", "--music", "song.mid", "a.jpg"}, 2,
         "the output song.mid is the music file song.mid"},
        {{"create", "-o", "player", "--player", "player", "a.jpg"}, 2, "the output player is the player player"},
        {{"create", "-o", "keep.txt", "--player", "player", "a.jpg"}, 2,
         "the output keep.txt exists and is not an album"},
        {{"create", "-o", "folder", "--force", "--player", "player", "a.jpg"}, 2, "the output folder is a folder"},
        {{"create", "-o", "pipe", "--force", "--player", "player", "a.jpg"}, 2, "the output pipe is a named pipe"},
        {{"create", "-o", std::string(256, 'n'), "--player", "player", "a.jpg"}, 2, "File name too long"},
        {{"video", "show.mp4", "show.mp4"}, 2, "the output show.mp4 is the album show.mp4"},
        {{"video", "show.mp4", "clip.webm"}, 2, "the output clip.webm exists and is not a video; give --force"},
        {{"video", "show.mp4", "tune.m4a", "--music", "tune.m4a"}, 2, "the output tune.m4a is the music file"},
        {{"web", "show.mp4", "show.mp4"}, 2, "the output show.mp4 is the album show.mp4"},
        {{"web", "show.mp4", "keep.txt"}, 2, "the output keep.txt exists and is not a web page; give --force"},
        {{"web", "show.mp4", "folder", "--force"}, 2, "the output folder is a folder"},
        {{"web", "show.mp4", "p.html", "--photo-size", "8x8"}, 2, "'8x8' is not a photo size"},
        {{"web", "a.jpg", "p.html"}, 2, "a.jpg holds no album"},
        {{"web", "damaged-album", "p.html"}, 2, "damaged-album is damaged: page 1 is not a JPEG photo"},
        // A site's folder: never over a folder of someone's own, a file, the album or a
        // folder holding it.
        {{"web", "show.mp4", "--site", "mine"}, 2, "the output mine is a folder that no web export wrote; give --force"},
        {{"web", "show.mp4", "--site", "keep.txt"}, 2, "the output keep.txt exists and is not a folder; give --force"},
        {{"web", "show.mp4", "--site", "show.mp4"}, 2, "the output show.mp4 is the album show.mp4"},
        {{"web", "show.mp4", "--force", "--site", "."}, 2, "the output . holds the album show.mp4"},
        {{"web", "folder/../show.mp4", "--force", "--site", "folder/.."}, 2, "holds the album"},
        {{"web", "damaged-album", "--site", "s"}, 2, "damaged-album is damaged: page 1 is not a JPEG photo"},
        {{"web", "show.mp4", "p.html", "--site", "s"}, 2, "give the album and the site's folder: ALBUM --site DIR"},
        {{"fit", "a.jpg", "8", "8", "link.png"}, 2, "the output link.png is the photo a.jpg"},
        {{"fit", "a.jpg", "8", "8", "keep.png"}, 2, "the output keep.png exists and is not a PNG or PPM picture"},
        {frame({"--from", "from.png", "--to", "to.png", "from.png"}), 2,
         "the output from.png is the --from picture from.png"},
        // Inputs that are no regular files: refused at once, a named pipe not waited on.
        {create({"pipe.jpg"}), 2, "photo pipe.jpg is a named pipe"},
        {create({"--music", "pipe.mid", "a.jpg"}), 2, "music file pipe.mid is a named pipe"},
        {{"create", "-o", "out", "--player", "pipe", "a.jpg"}, 2, "player pipe is a named pipe"},
        {{"fit", "pipe.jpg", "8", "8", "f.png"}, 2, "photo pipe.jpg is a named pipe"},
        {{"info", "pipe"}, 2, "album file pipe is a named pipe"},
        {{"extract", "pipe", "x"}, 2, "album file pipe is a named pipe"},
        {{"info", "folder"}, 2, "album file folder is a folder"},
        {frame({"--from", "pipe.png", "--to", "to.png", "f.png"}), 2, "--from pipe.png is a named pipe"},
        {frame({"--from", "folder", "--to", "to.png", "f.png"}), 2, "--from folder is a folder"},
        {{"video", "pipe", "v.mp4"}, 2, "album file pipe is a named pipe"},
        {{"web", "pipe", "p.html"}, 2, "album file pipe is a named pipe"},
        {{"video", "show.mp4", "v.mp4", "--music", "pipe.mid"}, 2, "music file pipe.mid is a named pipe"},
        {{"video", "show.mp4", "v.mp4", "--music", "/dev/zero"}, 2, "music file /dev/zero is a device"},
        // Inputs larger than any real one of their kind: refused before they are read.
        {create({"huge.jpg"}), 2, "photo huge.jpg is too large: 536870913 bytes (at most 512 MiB)"},
        {create({"--music", "huge.wav", "a.jpg"}), 2,
         "music file huge.wav is too large: 2147483649 bytes (at most 2 GiB)"},
        {{"video", "show.mp4", "v.mp4", "--music", "huge.wav"}, 2, "music file huge.wav is too large"},
        {{"fit", "huge.jpg", "8", "8", "f.png"}, 2, "photo huge.jpg is too large"},
        {{"info", "huge-album"}, 2, "album file huge-album is too large: 4294967297 bytes (at most 4 GiB)"},
        // A player that is no Quillane player, music the player cannot play, a photo of
        // more pixels than an album takes.
        {{"create", "-o", "out", "--player", "a.jpg", "b.jpg"}, 2, "player a.jpg is not a program"},
        {{"create", "-o", "out", "--player", QUILLANE_ALBUM_TOOL, "b.jpg"}, 2,
         "is a program but not a Quillane player"},
        {create({"--music", "notes.mid", "a.jpg"}), 2, "music file notes.mid holds no music the player can play"},
        {create({"a.jpg", "big.jpg"}), 2, "photo big.jpg is 11584 x 11584 pixels, more than the 120 megapixels"},
        // Messages that say why.
        {{"preview", "--size", "8x8", "--id", "1", "keep.txt/frames"}, 1,
         "cannot create the folder keep.txt/frames: Not a directory"},
    };

    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a.substr(0, 40);
        SCOPED_TRACE(line);
        TFixture f; // each case its own, so that one that does harm harms no other
        WriteBytes(f.dir / "keep.png", {'m', 'i', 'n', 'e'}); // not a picture, whatever its name
        const auto before = Snapshot(f.dir.Path());
        const TBoundedResult r = Tool(f.dir.Path(), c.args);
        EXPECT_FALSE(r.hung) << "still running after " << HangSeconds << " s";
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << r.err;
        EXPECT_EQ(r.err.find("std::"), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(f.dir.Path()), before);
    }
}

// What the tool may write over, and -h or --help where they are values or file names:
// each of these makes its output. An album, a video, a picture replace one of their
// kind or an empty file; --force replaces anything but an input; an output's name may
// be as long as the folder takes.
TEST(QuillaneAlbumToolFiles, CommandLinesThatMustMakeTheirOutput)
{
    TFixture f;
    WriteBytes(f.dir / "empty", {});
    WriteBytes(f.dir / "old.png", ReadBytes(f.dir / "from.png"));
    WriteBytes(f.dir / "clip.mp4", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0});
    ASSERT_EQ(Tool(f.dir.Path(), {"create", "-o", "old-album", "--player", "player", "b.jpg"}).status, 0);
    auto isAlbum = [&](const std::string& name) {
        try {
            return ReadAlbum(TAlbumFile(f.dir / name)).Opened;
        } catch (const EAlbumError&) {
            return false;
        }
    };
    auto isPicture = [&](const std::string& name) {
        return !QImage(QString::fromStdString(f.dir / name)).isNull() && ReadBytes(f.dir / name) != ReadBytes(f.dir / "from.png");
    };
    auto isVideo = [&](const std::string& name) { return fs::file_size(f.dir / name) > 1000; };
    [[maybe_unused]] auto isWebPage = [&](const std::string& name) {
        const std::vector<uint8_t> bytes = ReadBytes(f.dir / name);
        return std::string(bytes.begin(), bytes.end()).find("id=\"photo-1\"") != std::string::npos;
    };
    // A site: the page naming its photo files, the files, nothing else of before.
    [[maybe_unused]] auto isSite = [&](const std::string& name) {
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(f.dir / name)))
            files.insert(fs::relative(e.path(), fs::path(f.dir / name)).string());
        const std::vector<uint8_t> page = ReadBytes(f.dir / (name + "/index.html"));
        return files == std::set<std::string>{".quillane-site", "engine.js", "index.html", "photos", "photos/0001.jpg",
                                              "photos/0002.jpg"} &&
               std::string(page.begin(), page.end()).find("\"photos/0002.jpg\"") != std::string::npos &&
               ReadBytes(f.dir / (name + "/photos/0002.jpg")) == SolidJpeg(0xFF0000FF); // as stored
    };
    auto frame = [](std::vector<std::string> more) {
        more.insert(more.begin(), {"frame", "--id", "1", "--progress", "50", "--size", "8x8", "--from", "from.png",
                                   "--to", "to.png", "--seed", "1"});
        return more;
    };
    const struct {
        std::vector<std::string> args;
        std::string output;
        std::function<bool(const std::string&)> made;
    } cases[] = {
        {{"create", "-o", "t1", "--player", "player", "--title", "-h", "a.jpg"}, "t1", isAlbum},
        {{"create", "-o", "t2", "--player", "player", "--description", "--help", "a.jpg"}, "t2", isAlbum},
        {{"create", "-o", "t3", "--player", "player", "--", "-h"}, "t3", isAlbum},
        {{"create", "--output", "--help", "--player", "player", "a.jpg"}, "--help", isAlbum},
        {{"create", "-o", "old-album", "--player", "player", "a.jpg"}, "old-album", isAlbum},
        {{"create", "-o", "keep.txt", "--force", "--player", "player", "a.jpg"}, "keep.txt", isAlbum},
        {{"create", "-o", "empty", "--player", "player", "a.jpg"}, "empty", isAlbum},
        {{"create", "-o", std::string(243, 'c'), "--player", "player", "a.jpg"}, std::string(243, 'c'), isAlbum},
        {{"create", "-o", std::string(255, 'd'), "--player", "player", "a.jpg"}, std::string(255, 'd'), isAlbum},
        {{"fit", "a.jpg", "8", "8", "old.png"}, "old.png", isPicture},
        {{"fit", "--force", "a.jpg", "8", "8", "keep.png"}, "keep.png", isPicture},
        {frame({"--", "-h.png"}), "-h.png", isPicture},
        {{"video", "show.mp4", "clip.mp4", "--size", "16x16"}, "clip.mp4", isVideo},
        {{"video", "--force", "show.mp4", "clip.webm", "--size", "16x16"}, "clip.webm", isVideo},
#ifdef QUILLANE_WEB_ENGINE
        {{"web", "show.mp4", "blank"}, "blank", isWebPage},
        {{"web", "show.mp4", "old.html"}, "old.html", isWebPage},
        {{"web", "--force", "show.mp4", "keep.txt"}, "keep.txt", isWebPage},
        {{"web", "show.mp4", "--site", "site"}, "site", isSite},
        {{"web", "show.mp4", "--site", "site"}, "site", isSite}, // an earlier site, replaced
        {{"web", "show.mp4", "--site", "folder"}, "folder", isSite}, // empty
        {{"web", "show.mp4", "--force", "--site", "mine"}, "mine", isSite},
        {{"web", "show.mp4", "--force", "--site", "old.png"}, "old.png", isSite},
#endif
    };
    WriteBytes(f.dir / "blank", {}); // "empty" is an album by now
    WriteBytes(f.dir / "old.html", {'\n', '<', '!', 'D', 'O', 'C', 'T', 'Y', 'P', 'E', ' ', 'h', 't', 'm', 'l', '>'});
    WriteBytes(f.dir / "keep.png", {'m', 'i', 'n', 'e'});
    WriteBytes(f.dir / "-h.png", ReadBytes(f.dir / "from.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.output.substr(0, 40));
        const TBoundedResult r = Tool(f.dir.Path(), c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
        EXPECT_TRUE(c.made(c.output));
    }
    EXPECT_EQ(ReadAlbum(TAlbumFile(f.dir / "t1")).TitleBytes, "-h");
    EXPECT_EQ(ReadAlbum(TAlbumFile(f.dir / "t3")).Photos.size(), 1u);
    for (const std::string& name : fs::directory_iterator(f.dir.Path()) | std::views::transform([](const auto& e) {
                                       return e.path().filename().string();
                                   }))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << name;

    // Where it is an option, -h or --help still asks for the usage alone, whatever else
    // the line holds.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"create", "-o", "u1", "--help"}, {"create", "--colour", "red", "-h", "-o", "u2"},
          {"fit", "a.jpg", "-h"}, {"video", "show.mp4", "u3.mp4", "--help"}}) {
        const TBoundedResult r = Tool(f.dir.Path(), args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("Usage: quillane-album " + args[0], 0), 0u) << r.out;
        for (const char* never : {"u1", "u2", "u3.mp4"})
            EXPECT_FALSE(fs::exists(f.dir / never)) << never;
    }
}

// Every file the tool writes gets the mode the umask leaves: of 0755 for an album (a
// program) and a site's folder, of 0644 for the rest as before, except a video that asks 0666 as a new file
// does. An umask of 077 keeps all of them to their owner.
TEST(QuillaneAlbumToolFiles, EveryOutputHonoursTheUmask)
{
    TFixture f;
    const struct {
        std::vector<std::string> args;
        std::string output;
        unsigned underUsual, underPrivate; // the mode under umask 022, under 077
    } cases[] = {
        {{"create", "-o", "album", "--player", "player", "a.jpg"}, "album", 0755, 0700},
        {{"extract", "show.mp4", "pages"}, "pages/page-000.jpg", 0644, 0600},
        {{"fit", "a.jpg", "8", "8", "f.ppm"}, "f.ppm", 0644, 0600},
        {{"frame", "--id", "1", "--progress", "50", "--size", "8x8", "--from", "from.png", "--to", "to.png", "--seed",
          "1", "frame.png"},
         "frame.png", 0644, 0600},
        {{"preview", "--size", "8x8", "--id", "1", "previews"}, "previews/effect-01-frame-01.png", 0644, 0600},
        {{"video", "show.mp4", "v.mp4", "--size", "16x16"}, "v.mp4", 0644, 0600},
#ifdef QUILLANE_WEB_ENGINE
        {{"web", "show.mp4", "--site", "site"}, "site", 0755, 0700},
        {{"web", "show.mp4", "--site", "site"}, "site/photos/0001.jpg", 0644, 0600},
#endif
    };
    for (const auto& [mask, isPrivate] : {std::pair{0022u, false}, {0077u, true}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args[0] + " under umask " + std::to_string(mask));
            fs::remove_all(f.dir / c.output);
            const mode_t before = ::umask(mask);
            const TBoundedResult r = Tool(f.dir.Path(), c.args);
            ::umask(before);
            EXPECT_EQ(r.status, 0) << r.err;
            struct stat st {};
            EXPECT_EQ(::stat((f.dir / c.output).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, isPrivate ? c.underPrivate : c.underUsual);
        }
    }
}

// A tool started with SIGHUP or SIGINT ignored (nohup, a script's background job) keeps
// them ignored while it writes: create and video run to their end. Each is caught in
// the act: create waits in a write to a full terminal, video has drawn its progress bar
// once, which it does only after its handlers are in place.
TEST(QuillaneAlbumToolFiles, SignalsIgnoredAtTheStartStayIgnored)
{
    TFixture f;
    ASSERT_EQ(Tool(f.dir.Path(), {"create", "-o", "long", "--player", "player", "--interval", "65535", "--effects", "1",
                                  "a.jpg", "b.jpg"})
                  .status,
              0);
    for (const int sig : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        std::vector<std::string> create = {QUILLANE_ALBUM_TOOL, "create", "-o", "album", "--player", "player"};
        create.insert(create.end(), 20000, "a.jpg");
        TOnTerminal run = StartOnTerminal(create, f.dir.Path(), {sig});
        ASSERT_GT(run.Pid, 0);
        EXPECT_TRUE(run.ReadUntil("Adding photos: 1 of")) << run.Shown;
        ::kill(run.Pid, sig);
        int raw = run.Finish();
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
        EXPECT_TRUE(fs::exists(f.dir / "album") && ReadAlbum(TAlbumFile(f.dir / "album")).Photos.size() == 20000u);

        fs::remove(f.dir / "v.webm");
        run = StartOnTerminal({QUILLANE_ALBUM_TOOL, "video", "long", "v.webm", "--size", "64x64"}, f.dir.Path(), {sig});
        ASSERT_GT(run.Pid, 0);
        EXPECT_TRUE(run.ReadUntil(" frames ")) << run.Shown;
        ::kill(run.Pid, sig);
        raw = run.Finish();
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << ": " << run.Shown;
        EXPECT_TRUE(fs::exists(f.dir / "v.webm"));
    }
}

// A create killed outright (no handler runs) leaves its part-file. The next create or
// video in that folder removes it, and only it: a part-file still being written, by
// this process here, stays.
TEST(QuillaneAlbumToolFiles, APartFileLeftByAKilledWriterGoesAtTheNextRun)
{
    TFixture f;
    auto parts = [&] {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(f.dir.Path())) {
            const std::string name = e.path().filename().string();
            if (name.find(".part-") != std::string::npos)
                found.insert(name.substr(0, name.find(".part-")));
        }
        return found;
    };
    auto killCreate = [&] {
        std::vector<std::string> create = {QUILLANE_ALBUM_TOOL, "create", "-o", "killed", "--player", "player"};
        create.insert(create.end(), 20000, "a.jpg");
        TOnTerminal run = StartOnTerminal(create, f.dir.Path());
        ASSERT_GT(run.Pid, 0);
        EXPECT_TRUE(run.ReadUntil("Adding photos: 1 of")) << run.Shown;
        ::kill(run.Pid, SIGKILL);
        const int raw = run.Finish();
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << raw;
    };
    TAtomicFile held(f.dir / "held"); // in progress, in this process
    const struct {
        std::vector<std::string> args;
    } nextRuns[] = {
        {{"create", "-o", "next", "--player", "player", "a.jpg"}},
        {{"video", "show.mp4", "next.webm", "--size", "16x16"}},
    };
    for (const auto& next : nextRuns) {
        SCOPED_TRACE(next.args[0]);
        killCreate();
        EXPECT_EQ(parts(), (std::set<std::string>{".killed", ".held"}));
        const TBoundedResult r = Tool(f.dir.Path(), next.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(parts(), std::set<std::string>{".held"});
    }
}

// Memory that runs out is said in words, not as the name of an exception, and leaves
// nothing behind. Music just under its size limit, read whole, does not fit in the
// memory the tool is given here. (A sanitizer's allocator ends a program whose
// allocation fails itself, before any exception: nothing of the tool's to see there.)
TEST(QuillaneAlbumToolFiles, RunningOutOfMemoryIsSaidInWords)
{
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer's allocator ends the program on a failed allocation";
    TFixture f;
    Sparse(f.dir / "long.wav", (uint64_t(2) << 30) - 1, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const auto before = Snapshot(f.dir.Path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"video", "show.mp4", "v.mp4", "--music", "long.wav"},
          {"create", "-o", "album", "--player", "player", "--music", "long.wav", "a.jpg"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> argv = {QUILLANE_ALBUM_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        const TBoundedResult r =
            RunProgramWithin(QUILLANE_ALBUM_TOOL, argv, f.dir.Path(), HangSeconds, AddressSpace(rlim_t(1) << 30));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("quillane-album " + args[0] + ": not enough memory"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(f.dir.Path()), before);
    }
}
