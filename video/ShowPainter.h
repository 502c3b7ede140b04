#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "AlbumFile.h"
#include "AlbumReader.h"
#include "MotionPhoto.h"
#include "SlideTimeline.h"
#include "TransitionMap.h"

// Draws a timeline's show at any instant, from nothing: the photo on the screen as its
// motion has it then, or, while a transition runs, the outgoing photo as it is then with
// the transition's frames so far laid over it from the incoming photo as it is then (the
// transition kept as a map of where each pixel comes from, as the player keeps it, so
// instants drawn in order draw each frame once). With photos that stand still this is
// the player's screen exactly. Both
// `quillane-album frame --at` and the video of a show whose photos move draw with it.
// Owns its album file and the photos it has made ready (the few steps around the last
// instant drawn); one thread at a time.
class TShowPainter {
public:
    // Throws EAlbumError for an album it cannot read.
    TShowPainter(const std::string& albumPath, const TTimeline& timeline);

    // The screen (the timeline's size) at ms after photo 0 is first shown.
    void DrawAt(double ms, TBitmap& screen);

private:
    // The step whose photo the screen shows once step `step` has begun: a step whose
    // transition draws nothing, or whose photo has no data, leaves the one before.
    int32_t ShownStep(int32_t step) const;
    const TMotionPhoto& PhotoOf(int32_t step);
    void DrawStep(int32_t step, double ms, TBitmap& screen);

    const TTimeline& m_timeline;
    TAlbumFile m_file;
    TAlbumContents m_album;
    std::map<int32_t, TMotionPhoto> m_photos; // by step
    std::optional<TTransitionMap> m_map;      // of step m_mapStep's transition
    int32_t m_mapStep = -1;
    TBitmap m_incoming;                       // kept for its storage
};
