// Replays every input in fuzz/regressions/ (each one once made the album fuzzer fail)
// through the fuzzer's own body, so a fault that was fixed stays fixed in the normal
// sanitizer builds too.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "AlbumFuzzBody.h"
#include "AlbumWriter.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputRunsCleanly)
{
    const fs::path dir = QUILLANE_FUZZ_REGRESSIONS;
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.')
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        fuzzalbum::ExerciseAlbum(bytes.data(), bytes.size());
        ++replayed;
    }
    if (replayed == 0)
        GTEST_SKIP() << "no input kept yet: the fuzzer has not failed on anything";
}

// Until the fuzzer has its own go at it: every byte of a show section and of its footer
// changed, one at a time, through the fuzzer's body. Each album is refused or played;
// nothing escapes, and an accepted section writes back to its own bytes.
TEST(FuzzBody, EveryByteOfAShowSectionChanged)
{
    TAlbumParts parts;
    parts.Program.assign(64, 0);
    for (size_t i = 0; i < 7; ++i)
        parts.Program[i] = uint8_t("\x7F" "ELF\2\1\1"[i]);
    parts.Program[52] = 64; // e_ehsize: an ELF image of 64 bytes
    parts.Photos = {{0xFF, 0xD8, 0xFF, 0xD9}, {}};
    parts.Header = MakeHeader(1000, {1});
    parts.Show.emplace();
    parts.Show->MusicName = "m.mid";
    parts.Show->Photos.resize(2);
    parts.Show->Photos[0] = {2500, {TMotionKind::Custom, {0, 0, 4, 4}, {1, 1, 2, 2}, TEasing::EaseInOut},
                             {"a\nb", TCaptionPlace::Top, 80}, "x.jpg"};
    parts.Show->Photos[1].Motion.Kind = TMotionKind::Auto;
    const std::vector<uint8_t> album = BuildAlbum(parts);
    const size_t sectionBytes = SerializeShowSection(*parts.Show).size();
    const size_t header = album.size() - 8 - 2 * 8 - 4 - 4 - sizeof(TAlbumHeader);
    ASSERT_EQ(header, size_t(album[album.size() - 8]) | size_t(album[album.size() - 7]) << 8);
    for (size_t at = header - sectionBytes; at < header; ++at)
        for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> bytes = album;
            bytes[at] ^= flip;
            SCOPED_TRACE(at);
            fuzzalbum::ExerciseAlbum(bytes.data(), bytes.size());
        }
}
