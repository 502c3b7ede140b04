// Replays every input in fuzz/regressions/ (each one once made the album fuzzer fail)
// through the fuzzer's own body, so a fault that was fixed stays fixed in the normal
// sanitizer builds too.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "AlbumFuzzBody.h"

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
