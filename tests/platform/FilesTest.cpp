// The file primitives: a file written whole or not at all, and regular files read whole.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
// part-file beside it; the commit puts them in place with the mode asked for, as the
// umask allows, and leaves nothing else.
TEST(AtomicFile, CommitReplacesTheTargetWithItsMode)
{
    for (const auto& [umask, mode] : {std::pair{0022u, 0750u}, {0077u, 0700u}, {0027u, 0750u}, {0002u, 0750u}}) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        const mode_t before = ::umask(umask);
        TTempDir dir;
        WriteBytes(dir / "t", Old);
        TRecordingWatch watch;
        std::string part;
        struct stat st {};
        {
            TAtomicFile file(dir / "t", 0750, &watch);
            part = file.PartPath();
            EXPECT_EQ(std::filesystem::path(part).parent_path(), dir.Path());
            EXPECT_EQ(std::filesystem::path(part).filename().string().rfind(".t.part-", 0), 0u) << part;
            EXPECT_EQ(::stat(part.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << "only its writer reads a file in progress";
            file.Write(New.data(), 2);
            file.Write(New.data() + 2, 2);
            EXPECT_EQ(ReadBytes(dir / "t"), Old);
            EXPECT_EQ(ReadBytes(part), New);
            file.Commit();
            EXPECT_EQ(ReadBytes(dir / "t"), New);
        }
        ::umask(before);
        EXPECT_EQ(Listing(dir), std::set<std::string>{"t"});
        EXPECT_EQ(::stat((dir / "t").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(watch.heard, (std::vector<std::string>{"began " + part, "ended " + part}));
    }
}

// A part-file's name stays within the longest name the folder takes, however long the
// target's (up to that same limit): the target's name is cut in the part-file's, at a
// character boundary, and the random part keeps two such part-files apart.
TEST(AtomicFile, ThePartFileOfALongNameFitsTheFolder)
{
    TTempDir dir;
    const long longest = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GE(longest, 255);
    const std::string e = "\xC3\xA9"; // two bytes of one character
    for (const std::string& name : {std::string(1, 'a'), std::string(242, 'b'), std::string(243, 'c'),
                                    std::string(250, 'd'), std::string(254, 'f') + "g", std::string(255, 'h'),
                                    std::string(241, 'i') + e + e + e + e + e + e + e}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        if (name.size() > size_t(longest))
            continue;
        TAtomicFile a(dir / name), b(dir / name);
        const std::string part = std::filesystem::path(a.PartPath()).filename().string();
        EXPECT_LE(part.size(), size_t(longest));
        EXPECT_EQ(part[0], '.');
        EXPECT_NE(a.PartPath(), b.PartPath());
        // Cut between characters: every byte that continues a character follows its start.
        const size_t mark = part.rfind(".part-");
        ASSERT_NE(mark, std::string::npos);
        EXPECT_EQ(name.compare(0, mark - 1, part, 1, mark - 1), 0) << "the target's name begins it";
        if (mark - 1 < name.size()) {
            EXPECT_NE(uint8_t(name[mark - 1]) & 0xC0, 0x80u) << "the cut splits a character";
        }
        a.Write(New.data(), New.size());
        a.Commit(false);
        EXPECT_EQ(ReadBytes(dir / name), New);
    }
}

// A part-file whose writer is gone (here: a process that ended without removing it) is
// removed by the next sweep of its folder; one still being written is left, whether its
// writer is another process or this one, and so is anything that is not a part-file of
// ours: another name, a link named like one.
TEST(AtomicFile, ASweepRemovesOnlyPartFilesWhoseWriterIsGone)
{
    TTempDir dir;
    // Begins a part-file in a child process that ends without removing it, or, given a
    // pipe, that waits until the pipe is closed.
    auto writerElsewhere = [&](const std::string& name, int* hold) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto* file = new TAtomicFile(dir / name); // never deleted: the process just ends
            file->Write(New.data(), New.size());
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            if (hold) {
                ::close(hold[1]); // so that the parent's close is the last writer's
                (void)!::read(hold[0], &byte, 1);
            }
            ::_exit(0);
        }
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return pid;
    };
    auto parts = [&] {
        std::set<std::string> names;
        for (const std::string& n : Listing(dir))
            if (n.find(".part-") != std::string::npos)
                names.insert(n.substr(0, n.find(".part-")));
        return names;
    };
    int status = 0;
    const pid_t dead = writerElsewhere("ended", nullptr);
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t live = writerElsewhere("running", hold);
    TAtomicFile mine(dir / "mine");
    WriteBytes(dir / ".photo.jpg.part-1234567", New);   // not our pattern: 7 random characters
    ::symlink("nowhere", (dir / ".link.part-Abc123").c_str());
    const std::set<std::string> others = {".photo.jpg.part-1234567", ".link.part-Abc123"};
    EXPECT_EQ(parts(), (std::set<std::string>{".ended", ".running", ".mine", ".photo.jpg", ".link"}));

    RemoveDeadPartFiles(dir.Path().string());
    EXPECT_EQ(parts(), (std::set<std::string>{".running", ".mine", ".photo.jpg", ".link"}));

    ::close(hold[1]); // the other writer ends now, leaving its part-file
    ::close(hold[0]);
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    RemoveDeadPartFiles(dir.Path().string());
    EXPECT_EQ(parts(), (std::set<std::string>{".mine", ".photo.jpg", ".link"}));
    mine.Commit(false);
    for (const std::string& n : others)
        EXPECT_TRUE(std::filesystem::is_symlink(dir / n) || std::filesystem::exists(dir / n)) << n;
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

// Only regular files up to the caller's limit are read; the error names what the file
// was for and why not. The limit is checked before a byte is read: a sparse file of
// 64 GiB would otherwise be read whole.
TEST(RegularFile, ReadsRegularFilesWholeAndNamesWhatItRefuses)
{
    TTempDir dir;
    WriteBytes(dir / "p.jpg", New);
    WriteBytes(dir / "empty", {});
    const uint64_t limit = 1 << 20;
    EXPECT_EQ(ReadWholeFile(dir / "p.jpg", "photo", limit), New);
    EXPECT_EQ(FileSize(dir / "p.jpg", "photo", limit), New.size());
    EXPECT_TRUE(ReadWholeFile(dir / "empty", "photo", limit).empty());
    WriteBytes(dir / "limit.jpg", std::vector<uint8_t>(limit, 7));
    EXPECT_EQ(ReadWholeFile(dir / "limit.jpg", "photo", limit).size(), limit);
    std::filesystem::resize_file(dir / "limit.jpg", limit + 1);
    WriteBytes(dir / "sparse.jpg", {});
    std::filesystem::resize_file(dir / "sparse.jpg", uint64_t(64) << 30);
    uint64_t size = 0;
    EXPECT_EQ(ReadFileStart(dir / "p.jpg", "photo", limit, 2, size), std::vector<uint8_t>(New.begin(), New.begin() + 2));
    EXPECT_EQ(size, New.size());
    EXPECT_EQ(ReadFileStart(dir / "p.jpg", "photo", limit, 1000, size), New);
    // A FIFO with no writer is refused, not waited on.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    const struct {
        std::string path, message;
    } cases[] = {
        {dir / "missing.jpg", "photo " + dir / "missing.jpg" + ": No such file or directory"},
        {dir.Path().string(), "photo " + dir.Path().string() + " is a folder, not a regular file"},
        {"/dev/null", "photo /dev/null is a device, not a regular file"},
        {dir / "pipe", "photo " + dir / "pipe" + " is a named pipe (FIFO), not a regular file"},
        {dir / "limit.jpg", "photo " + dir / "limit.jpg" + " is too large: 1048577 bytes (at most 1 MiB)"},
        {dir / "sparse.jpg", "photo " + dir / "sparse.jpg" + " is too large: 68719476736 bytes (at most 1 MiB)"},
    };
    for (const auto& c : cases) {
        for (const int read : {0, 1, 2}) {
            try {
                if (read == 0)
                    ReadWholeFile(c.path, "photo", limit);
                else if (read == 1)
                    ReadFileStart(c.path, "photo", limit, 4, size);
                else
                    FileSize(c.path, "photo", limit);
                ADD_FAILURE() << c.path << " was read";
            } catch (const EFileError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
}

} // namespace
