#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "PhotoSize.h"

class IPartFileWatch;

// What to make a web page of: an album file, the page to write, the photos' size.
struct TWebPageJob {
    std::string Album;
    std::string Output;
    TPhotoSize PhotoSize; // larger photos are scaled down as create does; 0 x 0: as stored
    IPartFileWatch* Watch = nullptr; // told of the part-file (the tool's Ctrl+C clean-up)
    // Output is a folder for a web server (index.html, the engine, each photo and the
    // music a file of its own), written whole or not at all; the tool's Ctrl+C clean-up
    // knows its part-folder.
    bool Site = false;
};

struct TWebPageResult {
    int32_t Photos = 0;
    uint64_t Bytes = 0;
    int32_t Files = 1; // a site's files but its marker
};

// The file by which a site's folder is known for one that an export may replace.
inline constexpr const char* WebSiteMarker = ".quillane-site";

// Writes the album's slide show as one web page, its music made for every browser
// (PageMusic). The whole album is checked before a byte is written. progress(done,
// total) counts the music as one step and each photo as one; `cancel` is polled between
// them. False when cancelled. EToolError for input the user can fix (no album, a damaged
// one, music that cannot be read), std::runtime_error for the rest; a cancel or a
// failure leaves no page.
bool ExportWebPage(const TWebPageJob& job, const std::function<void(int, int)>& progress,
                   const std::atomic<bool>* cancel, TWebPageResult* result);
