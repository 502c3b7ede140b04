#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AlbumFormat.h"
#include "FileLimits.h"
#include "ShowSection.h"
#include "PhotoSize.h"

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
    // The show section: one entry per photo. Without it the album is what it was
    // before the section existed, byte for byte. With it, every name left empty (the
    // photos' and the music's) is filled from the file's own name (ShownName), so an
    // album that has the section always keeps its original names.
    std::optional<TShowSection> Show;
    TPhotoSize PhotoSize;         // photos larger than this are scaled down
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

// Checks every input of the plan before a byte is written (the player by CheckPlayer,
// the music by CheckMusic, each photo of at most MaxPhotoBytes and MaxPhotoPixels, a
// JPEG, HEIC, AVIF, WebP, PNG or TIFF file), then writes the album to `out` through a part-file in the same
// folder that is renamed over `out` at the end (TAtomicFile), so `out` appears whole or
// not at all (mode 0755 as the umask allows). Part-files that killed writers left in
// that folder go first (RemoveDeadPartFiles). Each photo is stored as AlbumPhotoBytes
// makes it: an sRGB JPEG within the plan's photo size byte for byte (upright), every
// other one converted to such a JPEG. Converted photos wait in an unnamed file beside
// `out` (TPhotoSpool) from the check to the write.
//
// Input the author can fix throws EAuthoringError, a file that cannot be read
// EFileError, each naming the culprit; a cancel (the flag is looked at between photos)
// throws ECreateCancelled; in all these cases, and on any other failure, no file is left
// behind. A motion whose rectangles reach past its photo (turned upright) is input the
// author can fix. `progress` is called on the calling thread; `watch`, when given, is told of
// the part-file while it exists.
TCreateResult CreateAlbum(const TAlbumPlan& plan, const std::string& out, const TCreateProgressFn& progress = {},
                          const std::atomic<bool>* cancel = nullptr, IPartFileWatch* watch = nullptr);

// What the format's 16-bit photo count allows (and its 32-bit offsets, MaxAlbumBytes).
constexpr size_t MaxAlbumPhotos = 65535;

// The most pixels a photo may have. Above the largest cameras' photos with room to
// spare (the 102 megapixels of medium format, 61 of full frame, the 48 to 50 a phone
// takes by default), and below the 134 the player's decoder stops at. Turning a photo
// upright holds it whole several times over: a 120-megapixel one takes about 750 MB.
// (A phone's 200-megapixel mode makes photos no player here can show.)
constexpr int64_t MaxPhotoPixels = 120'000'000;
