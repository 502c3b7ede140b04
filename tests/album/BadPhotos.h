#pragma once
// Photo files an author may pick by mistake, each with the words that refuse it: the
// same files and words for quillane-album create and the maker.
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AlbumTestUtil.h"

struct TBadPhoto {
    std::string Name;
    std::string Reason; // what follows the name in the refusal
};

// A photo whose scan data is the bulk of its bytes, so that a cut falls inside the
// picture and not in its header.
inline std::vector<uint8_t> NoisyJpeg(bool progressive)
{
    TBitmap noisy = testjpeg::Solid(64, 128, 0xFF3366CC);
    uint32_t seed = 5;
    for (auto& p : noisy.Pixels)
        p = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
    return testjpeg::Encode(noisy, testjpeg::TKind::Rgb, 90, progressive);
}

inline size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t marker)
{
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    throw std::runtime_error("test JPEG without the marker");
}

// Writes the bad photos into `dir` (one is left out, as missing) and returns them. The
// unreadable one only when the test does not run as root: root reads every file.
inline std::vector<TBadPhoto> WriteBadPhotos(const TTempDir& dir)
{
    std::vector<TBadPhoto> bad;
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes, const std::string& reason) {
        WriteBytes(dir / name, bytes);
        bad.push_back({name, reason});
    };
    for (const bool progressive : {false, true}) {
        const std::vector<uint8_t> whole = NoisyJpeg(progressive);
        add(progressive ? "cut-progressive.jpg" : "cut.jpg",
            std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)), "is cut short");
    }
    // A marker in the middle of the scan: the data breaks off there, the file goes on.
    std::vector<uint8_t> broken = NoisyJpeg(false);
    const size_t middle = (FindMarker(broken, 0xDA) + broken.size()) / 2;
    broken[middle] = 0xFF;
    broken[middle + 1] = 0xD3;
    add("broken-scan.jpg", broken, "is damaged: part of its picture is missing");
    // A header that claims no rows.
    std::vector<uint8_t> flat = SolidJpeg(0xFF808080);
    const size_t sof = FindMarker(flat, 0xC0);
    flat[sof + 5] = flat[sof + 6] = 0;
    add("no-rows.jpg", flat, "cannot be decoded");
    add("empty.jpg", {}, "is empty");
    add("text.jpg", {'h', 'e', 'l', 'l', 'o', '\n'}, "is not a photo");
    bad.push_back({"missing.jpg", "not found"});
    if (::geteuid() != 0) {
        add("locked.jpg", SolidJpeg(0xFF102030), "cannot be read: permission denied");
        ::chmod((dir / "locked.jpg").c_str(), 0);
    }
    return bad;
}
