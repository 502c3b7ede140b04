#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ShowRules.h"
#include "SlideTimeline.h"
#include "VideoEncoder.h"
#include "VideoError.h"

// What to export: the album, the output (its extension picks the kind of file) and
// the choices of `quillane-album video`.
struct TVideoJob {
    std::string Album;
    std::string Output;
    int32_t Width = 0; // 0 x 0: the largest photo's size, up to 1920 x 1080
    int32_t Height = 0;
    int32_t Fps = 1000 / TransitionFrameMs; // 25: one video frame per transition frame
    std::optional<uint32_t> Seed; // none: from the clock, as the player seeds
    bool Lossless = false;        // .mkv only
    int32_t Quality = -1;         // the codec's CRF; -1 its default
    std::string Music;            // a music file instead of the album's own
};

struct TVideoProgress {
    int64_t Frame = 0; // frames written
    int64_t FrameCount = 0;
};

// The kind of file for this output name; EVideoInputError for an unknown extension
// or one that does not go with lossless.
TVideoKind VideoKindFor(const std::string& output, bool lossless);

// The size a video gets without --size: the largest photo (by area) fitted into
// 1920 x 1080, its sides made even.
void DefaultVideoSize(const std::vector<std::pair<int32_t, int32_t>>& photoSizes, int32_t& width, int32_t& height);

// An album as the video reads it: opened, holding photos, every photo decoding (a
// reduced decode reads all of its data), each photo's size in `sizes` (photos without
// data left out). EVideoInputError, naming the photo, for anything the user can fix.
struct TAlbumContents;
class TAlbumFile;
TAlbumContents ReadVideoAlbum(const TAlbumFile& file, std::vector<std::pair<int32_t, int32_t>>& sizes);

// Exports an album as a video: the player's slide show frame for frame with its music.
// Made in two steps so a caller can show the plan first. The constructor checks every
// input and plans; nothing is written until Run. Callable from any one thread (a
// tool's main, a window's worker), one export at a time. Its drawing draws from a
// generator of its own: a transition preview may draw meanwhile.
class TVideoExport {
public:
    // EVideoInputError for any input the user can fix; no file is made.
    explicit TVideoExport(TVideoJob job);
    ~TVideoExport();

    const TVideoJob& Job() const { return m_job; }
    const TTimeline& Timeline() const { return m_timeline; }
    uint32_t Seed() const { return m_timeline.Seed; }
    TVideoKind Kind() const { return m_kind; }
    bool HasMusic() const { return !m_musicBytes.empty(); }

    // Draws on one thread and encodes on this one. progress is called after every
    // frame on this thread; cancel is polled as often. Writes a temporary file beside
    // the output and renames it at the end: cancelled (returns false) or failed
    // (throws), no output is left; what an export killed before left there is removed
    // first (RemoveDeadPartFiles). The video gets the mode the umask leaves of 0666.
    // Runs once.
    bool Run(const std::function<void(const TVideoProgress&)>& progress, const std::atomic<bool>& cancel);

private:
    TVideoJob m_job;
    TVideoKind m_kind = TVideoKind::Mp4;
    TTimeline m_timeline;
    std::vector<uint8_t> m_musicBytes;
    std::string m_musicName;
};

// Sample rate of every exported sound track.
constexpr int32_t VideoSampleRate = 48000;
