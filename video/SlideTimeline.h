#pragma once
#include <cstdint>
#include <vector>

#include "AlbumFormat.h"
#include "ShowSection.h"

// The player's slide show as a plan of what the screen shows when, by the show's rules
// (ShowRules.h): one pass from photo 0 to the last step of the album's photo order.
// Photo 0 is painted at once and held; every step brings the next photo by the photo
// order with the next transition by the effect order, its frames TransitionFrameMs
// apart, then the photo's hold (PhotoHoldTime: its own from the show section, or the
// album's interval).
//
// The random orders and the random transitions draw from a generator seeded with the
// timeline's seed, in the player's order: the next photo is drawn as soon as one is
// shown (photo 0's successor first), then the shown photo's effect pick, then every
// frame's plan. A photo with auto motion takes its motion's draws (MotionDraws) right
// after its transition's pick, photo 0's before its successor is drawn. So a video made
// with the same seed is the same video.

// One change of the screen: photo Step painted whole (Progress -1), or one frame of
// that step's transition drawn by the engine at Progress 0..100.
struct TTimelineEvent {
    int64_t TimeMs = 0;
    int32_t Step = 0;
    int32_t Progress = -1;
    bool operator==(const TTimelineEvent&) const = default;
};

struct TTimelineStep {
    int32_t Photo = 0;
    // 0: the photo is painted at once; 1..255 go through the engine (only 1..35 draw).
    uint8_t Effect = 0;
    // The engine draws a frame at Progress 0 first: every transition after the first.
    bool DrawsProgress0 = false;
    // The generator's seed just before the transition's first frame.
    uint32_t FrameSeed = 0;
    int64_t StartMs = 0;
    // The generator's seed just before the photo's motion draws (BuildMotionPlan).
    uint32_t MotionSeed = 0;
    bool operator==(const TTimelineStep&) const = default;
};

struct TTimeline {
    int32_t Fps = 25;
    uint32_t Seed = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t HoldMs = 0; // the album's interval as a hold; a photo may have its own
    std::vector<TTimelineStep> Steps;   // Steps[0] is photo 0, painted at once
    std::vector<TTimelineEvent> Events; // by time
    int64_t DurationMs = 0;
    int64_t FrameCount = 0;

    // Whether the event at timeMs is on the screen by video frame k (frame k is shown
    // from k / Fps seconds on).
    bool Shows(int64_t frame, int64_t timeMs) const { return timeMs * Fps <= frame * 1000; }
    // Whether any photo of the show moves (auto or custom motion).
    bool Moves = false;
};

// The plan for an album with this header and photoCount photos shown on a width x
// height screen (the size matters to the random transitions' draws), with the photos'
// own hold times from `show` when the album has a show section.
TTimeline BuildTimeline(const TAlbumHeader& header, int32_t photoCount, int32_t width, int32_t height, int32_t fps,
                        uint32_t seed, const TShowSection* show = nullptr);
