// The file primitives: a file written whole or not at all, and regular files read whole.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>

#include "../album/AlbumTestUtil.h"
#include "AtomicFile.h"
#include "FileError.h"
#include "PartFileWatch.h"
#include "RegularFile.h"

namespace {

std::set<std::string> Listing(const TTempDir& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.insert(e.path().filename().string());
    return names;
}

// What a watch hears, each part-file with whether it existed when it was told.
struct TRecordingWatch final : IPartFileWatch {
    std::vector<std::string> heard;
    void Began(const std::string& part) noexcept override
    {
        heard.push_back("began " + part + (std::filesystem::exists(part) ? "" : " (missing)"));
    }
    void Ended(const std::string& part) noexcept override
    {
        heard.push_back("ended " + part + (std::filesystem::exists(part) ? " (still there)" : ""));
    }
};

const std::vector<uint8_t> Old = {'o', 'l', 'd'};
const std::vector<uint8_t> New = {'n', 'e', 'w', '!'};

// Until the commit the target keeps its old bytes and the new ones wait in one hidden
// part-file beside it; the commit puts them in place with the mode asked for, whatever
// the umask, and leaves nothing else.
TEST(AtomicFile, CommitReplacesTheTargetWithItsMode)
{
    TTempDir dir;
    WriteBytes(dir / "t", Old);
    TRecordingWatch watch;
    std::string part;
    {
        TAtomicFile file(dir / "t", 0750, &watch);
        part = file.PartPath();
        EXPECT_EQ(std::filesystem::path(part).parent_path(), dir.Path());
        EXPECT_EQ(std::filesystem::path(part).filename().string().rfind(".t.part-", 0), 0u) << part;
        file.Write(New.data(), 2);
        file.Write(New.data() + 2, 2);
        EXPECT_EQ(ReadBytes(dir / "t"), Old);
        EXPECT_EQ(ReadBytes(part), New);
        file.Commit();
        EXPECT_EQ(ReadBytes(dir / "t"), New);
    }
    EXPECT_EQ(Listing(dir), std::set<std::string>{"t"});
    struct stat st {};
    ASSERT_EQ(::stat((dir / "t").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(watch.heard, (std::vector<std::string>{"began " + part, "ended " + part}));
}

// Whichever way a file is given up (dropped after some bytes, dropped at once, or left
// by an exception while it is written), the target stays as it was, no part-file is
// left, and the watch hears of its end.
TEST(AtomicFile, GivenUpLeavesTheFolderAsItWas)
{
    for (const bool existed : {true, false})
        for (const int bytes : {0, 4, -1}) { // -1: an exception part-way
            SCOPED_TRACE(std::to_string(existed) + " " + std::to_string(bytes));
            TTempDir dir;
            if (existed)
                WriteBytes(dir / "t", Old);
            const auto before = Listing(dir);
            TRecordingWatch watch;
            try {
                TAtomicFile file(dir / "t", 0644, &watch);
                file.Write(New.data(), bytes < 0 ? 2 : size_t(bytes));
                if (bytes < 0)
                    throw std::runtime_error("a photo went missing");
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(Listing(dir), before);
            if (existed) {
                EXPECT_EQ(ReadBytes(dir / "t"), Old);
            }
            ASSERT_EQ(watch.heard.size(), 2u);
            EXPECT_EQ(watch.heard[1].rfind("ended ", 0), 0u);
            EXPECT_EQ(watch.heard[0].substr(6), watch.heard[1].substr(6)) << "the same part-file";
        }
}

// A writer that opens files by name (the video encoder) fills the part-file through its
// own descriptor; the commit puts what it wrote in place. Two files may be in progress
// at once, each with a part-file of its own.
TEST(AtomicFile, AWriterByNameFillsThePartFile)
{
    TTempDir dir;
    TAtomicFile a(dir / "a.mkv", 0640), b(dir / "b.mkv", 0640);
    EXPECT_NE(a.PartPath(), b.PartPath());
    for (const TAtomicFile* f : {&a, &b}) {
        std::ofstream out(f->PartPath(), std::ios::binary | std::ios::trunc);
        out << "frames of " << f->Path();
    }
    b.Commit(false);
    a.Commit(false);
    for (const char* name : {"a.mkv", "b.mkv"}) {
        const auto bytes = ReadBytes(dir / name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "frames of " + dir / name);
    }
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"a.mkv", "b.mkv"}));
}

// An output that cannot even be begun is the user's to put right: EFileError naming it,
// and nothing is made.
TEST(AtomicFile, WhatCannotBeBegunIsAFileErrorNamingIt)
{
    TTempDir dir;
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool root = ::geteuid() == 0; // root writes in any folder
    const struct {
        std::string path, message;
    } cases[] = {
        {dir / "sub/", "output " + dir / "sub/" + " names a folder, not a file"},
        {dir / "nowhere/t", "cannot write in " + dir / "nowhere" + ": No such file or directory"},
        {root ? std::string() : dir / "locked/t", "cannot write in " + dir / "locked" + ": Permission denied"},
    };
    const auto before = Listing(dir);
    for (const auto& c : cases) {
        if (c.path.empty())
            continue;
        try {
            TAtomicFile file(c.path);
            ADD_FAILURE() << c.path << " was begun";
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(Listing(dir), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

// Only regular files are read; the error names what the file was for and why not.
TEST(RegularFile, ReadsRegularFilesWholeAndNamesWhatItRefuses)
{
    TTempDir dir;
    WriteBytes(dir / "p.jpg", New);
    WriteBytes(dir / "empty", {});
    EXPECT_EQ(ReadWholeFile(dir / "p.jpg", "photo"), New);
    EXPECT_EQ(FileSize(dir / "p.jpg", "photo"), New.size());
    EXPECT_TRUE(ReadWholeFile(dir / "empty", "photo").empty());

    const struct {
        std::string path, message;
    } cases[] = {
        {dir / "missing.jpg", "photo " + dir / "missing.jpg" + ": No such file or directory"},
        {dir.Path().string(), "photo " + dir.Path().string() + " is not a regular file"},
        {"/dev/null", "photo /dev/null is not a regular file"},
    };
    for (const auto& c : cases) {
        for (const bool whole : {true, false}) {
            try {
                if (whole)
                    ReadWholeFile(c.path, "photo");
                else
                    FileSize(c.path, "photo");
                ADD_FAILURE() << c.path << " was read";
            } catch (const EFileError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
}

} // namespace
