#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AlbumFormat.h"

class IPartFileWatch;

// Everything an album is made of, as the author chose it.
struct TAlbumPlan {
    std::string Player; // the program the album is appended to (see DefaultPlayer())
    std::vector<std::string> Photos;
    std::string Title;       // UTF-8
    std::string Description; // UTF-8
    uint16_t Interval = 5000; // milliseconds
    uint8_t PhotoOrder = poForward;
    uint8_t EffectOrder = poRandom;
    std::vector<uint8_t> Effects; // transition ids 1..35, at most 255 entries
    std::string MusicPath;        // empty: no music
};

// How far checking or writing has come; `Done` of `Total` photos.
struct TCreateProgress {
    enum TStage { Checking, Writing } Stage = Checking;
    size_t Done = 0;
    size_t Total = 0;
    uint64_t AlbumBytes = 0; // the album's size once known (while writing), else 0
};
using TCreateProgressFn = std::function<void(const TCreateProgress&)>;

// Thrown when the cancel flag was raised; nothing was left behind.
class ECreateCancelled : public std::runtime_error {
public:
    ECreateCancelled() : std::runtime_error("cancelled") {}
};

struct TCreateResult {
    size_t PhotoCount = 0;
    uint64_t Bytes = 0;
    std::string MusicExt; // with its dot, empty without music
};

// Checks every input of the plan before a byte is written, then writes the album to
// `out` through a part-file in the same folder that is renamed over `out` at the end
// (TAtomicFile), so `out` appears whole or not at all (mode 0755). A photo turned by its
// EXIF orientation is stored upright; every other photo byte for byte.
//
// Input the author can fix throws EAuthoringError, a file that cannot be read
// EFileError, each naming the culprit; a cancel (the flag is looked at between photos)
// throws ECreateCancelled; in all these cases, and on any other failure, no file is left
// behind. `progress` is called on the calling thread; `watch`, when given, is told of
// the part-file while it exists.
TCreateResult CreateAlbum(const TAlbumPlan& plan, const std::string& out, const TCreateProgressFn& progress = {},
                          const std::atomic<bool>* cancel = nullptr, IPartFileWatch* watch = nullptr);

// The music file's extension as the album stores it (with the dot), or EAuthoringError.
std::string MusicExtension(const std::string& musicPath);

// What the format's 32-bit offsets and 16-bit photo count allow.
constexpr uint64_t MaxAlbumBytes = uint64_t(1) << 32;
constexpr size_t MaxAlbumPhotos = 65535;
