// The shared album writer called as a library: progress, cancelling, failures mid-way.
#include <gtest/gtest.h>

#include "AlbumCreator.h"
#include "AlbumReader.h"
#include "AlbumTestUtil.h"
#include "FileError.h"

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

} // namespace
