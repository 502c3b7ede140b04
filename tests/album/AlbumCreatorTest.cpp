// The shared album writer called as a library: progress, cancelling, failures mid-way.
#include <gtest/gtest.h>

#include <functional>

#include "AlbumCreator.h"
#include "AlbumReader.h"
#include "AlbumTestUtil.h"
#include "FileError.h"
#include "MusicCheck.h"
#include "PlayerCheck.h"

namespace {

struct TFixture {
    TTempDir dir;
    TAlbumPlan plan;
    TFixture()
    {
        WriteBytes(dir / "player", FakePlayer(300));
        for (int i = 0; i < 3; ++i) {
            const std::string name = dir / ("p" + std::to_string(i) + ".jpg");
            WriteBytes(name, SolidJpeg(0x102030u * uint32_t(i + 1)));
            plan.Photos.push_back(name);
        }
        plan.Player = dir / "player";
        plan.Effects = {1, 2, 3};
    }
    size_t Entries() const { return size_t(std::distance(std::filesystem::directory_iterator(dir.Path()), {})); }
};

TEST(AlbumCreator, ReportsCheckingThenWritingEveryPhoto)
{
    TFixture f;
    std::vector<std::pair<int, size_t>> seen;
    const TCreateResult r = CreateAlbum(f.plan, f.dir / "album", [&](const TCreateProgress& p) {
        EXPECT_EQ(p.Total, 3u);
        seen.emplace_back(int(p.Stage), p.Done);
    });
    const std::vector<std::pair<int, size_t>> expected = {
        {TCreateProgress::Checking, 1}, {TCreateProgress::Checking, 2}, {TCreateProgress::Checking, 3},
        {TCreateProgress::Writing, 1},  {TCreateProgress::Writing, 2},  {TCreateProgress::Writing, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(r.PhotoCount, 3u);
    EXPECT_EQ(r.Bytes, std::filesystem::file_size(f.dir / "album"));
    const TAlbumContents album = ReadAlbum(TAlbumFile(f.dir / "album"));
    ASSERT_TRUE(album.Opened);
    EXPECT_EQ(album.Photos.size(), 3u);
}

// A cancel raised at any point, while checking or while writing, leaves the folder as
// it was: no album, no temporary file.
TEST(AlbumCreator, CancelAtAnyStepLeavesNoFile)
{
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        TFixture f;
        const size_t before = f.Entries();
        std::atomic<bool> cancel{false};
        int calls = 0;
        EXPECT_THROW(CreateAlbum(
                         f.plan, f.dir / "album",
                         [&](const TCreateProgress&) {
                             if (++calls == step)
                                 cancel = true;
                         },
                         &cancel),
                     ECreateCancelled);
        EXPECT_EQ(f.Entries(), before);
    }
}

// A photo that turns out bad, or vanishes between checking and writing, fails the
// whole album and leaves no file either.
TEST(AlbumCreator, PhotoGoneWhileWritingLeavesNoFile)
{
    TFixture f;
    const size_t before = f.Entries();
    EXPECT_THROW(CreateAlbum(f.plan, f.dir / "album",
                             [&](const TCreateProgress& p) {
                                 if (p.Stage == TCreateProgress::Writing && p.Done == 1)
                                     std::filesystem::remove(f.plan.Photos[2]);
                             }),
                 EFileError);
    EXPECT_EQ(f.Entries(), before - 1);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "album"));
}

// What either program that makes albums (the tool, the maker) checks of an author's
// choices, with what the message says.
std::string Refusal(const std::function<void()>& check)
{
    try {
        check();
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Music is told by its first bytes, as the player tells it, whatever its name says.
TEST(AuthoringChecks, MusicIsWhatThePlayerPlays)
{
    TTempDir dir;
    const std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const struct {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string refusal; // empty: taken
    } cases[] = {
        {"song.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, ""},
        {"song.wav", wav, ""},
        {"song.ogg", {'O', 'g', 'g', 'S', 0, 2}, ""},
        {"song.flac", {'f', 'L', 'a', 'C', 0}, ""},
        {"song.mp3", {'I', 'D', '3', 4, 0}, ""},
        {"named.mp3", wav, ""}, // a WAV by another name is still music
        {"lyrics.mid", {'l', 'a', ' ', 'l', 'a', '\n'}, "holds no music the player can play"},
        {"photo.mp3", SolidJpeg(0xFF000000), "holds no music the player can play"},
        {"silence.mid", {}, "is empty"},
        {"noextension", wav, "has no extension"},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        const std::string refusal = Refusal([&] { CheckMusic(dir / c.name); });
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << c.name << ": " << refusal;
        if (!refusal.empty()) {
            EXPECT_NE(refusal.find(c.name), std::string::npos) << refusal;
        }
    }
    std::filesystem::create_directory(dir / "folder.mid");
    EXPECT_NE(Refusal([&] { CheckMusic(dir / "folder.mid"); }).find("is a folder"), std::string::npos);
}

// A player is a program for this machine that carries the Quillane player's mark: the
// players the build makes (the portable one too, where the build makes it) are, a
// photo, another program, a program for another machine, a damaged mark, or a player
// with an album already are not.
TEST(AuthoringChecks, OnlyAQuillanePlayerIsAPlayer)
{
    TTempDir dir;
    auto write = [&](const std::string& name, std::vector<uint8_t> bytes, size_t at = 0, uint8_t value = 0) {
        if (at)
            bytes[at] = value;
        WriteBytes(dir / name, bytes);
        return dir / name;
    };
    TAlbumParts parts;
    parts.Program = FakePlayer();
    parts.Header = MakeHeader(1, {});
    const std::string portable = std::string(QUILLANE_BIN_DIR) + "/quillane-player-portable";
    std::vector<uint8_t> cut = FakePlayer();
    cut.resize(130);
    const struct {
        std::string path;
        std::string refusal; // empty: taken
    } cases[] = {
        {write("fake", FakePlayer()), ""},
        {std::string(QUILLANE_BIN_DIR) + "/quillane-player", ""},
        {std::filesystem::exists(portable) ? portable : dir / "fake", ""},
        {write("photo.jpg", SolidJpeg(0xFF000000)), "is not a program"},
        {"/proc/self/exe", "is a program but not a Quillane player"},
        {write("arm", FakePlayer(), 18, 40 /* 32-bit ARM */), "a program for another kind of computer"},
        {write("32bit", FakePlayer(), 4, 1), "a program for another kind of computer"},
        {write("other-owner", FakePlayer(), 195, 'F'), "is a program but not a Quillane player"},
        {write("other-type", FakePlayer(), 184, 0xA2), "is a program but not a Quillane player"},
        {write("cut", cut), "is a program but not a Quillane player"}, // its note lies past the end
        {write("trailing", [] { auto p = FakePlayer(); p.resize(p.size() + 50, 7); return p; }()), "is cut short or has bytes after its program"},
        {write("album", BuildAlbum(parts)), "already carries an album"},
        {dir / "missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string refusal = Refusal([&] { CheckPlayer(c.path); });
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.path << ": " << refusal;
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << c.path << ": " << refusal;
    }
}

} // namespace
