#pragma once
#include <cstdint>
#include <optional>

#include "Bitmap.h"
#include "MotionPhoto.h"
#include "TransitionMap.h"

// What the player's screen shows while photos move: the photo on the screen and, while
// a transition runs, the one it replaces, each with the instant its motion began; the
// screen at any instant is drawn from them alone (the transition's frames so far laid
// over the outgoing photo as it is then, from the incoming one as it is then), as the
// video and `frame --at` draw it. The transition's frames are kept as a map of where each
// pixel comes from (TTransitionMap), so each instant draws only the frames new since the
// last one. Times are the caller's clock in ms, so it runs on
// the display's rate and is tested without one. Owned by the main window; UI thread only.
class TMotionDriver {
public:
    // A new photo is on the screen from nowMs: `photo` is it moving, or empty when it
    // stands still and `still` (kept by the caller while it is shown) is drawn instead.
    // `screen` is what the screen shows now: the outgoing picture when the photo before
    // stood still.
    void PhotoChanged(TMotionPhoto photo, const TBitmap* still, double nowMs, const TBitmap& screen);
    // A transition to the photo begins: its id, its first frame's progress (0 or
    // ProgressStep) and the generator's seed its first frame draws from.
    void TransitionStarted(uint8_t id, int32_t firstProgress, uint32_t seed);
    // The transition has ended or was stopped: the incoming photo alone from now on.
    void TransitionEnded();

    // Whether anything on the screen moves at nowMs: a moving photo whose motion has
    // not ended yet, or a transition running over a moving photo.
    bool Moving(double nowMs) const;
    // The screen at nowMs; `progress` is the last frame the engine has drawn (for a
    // running transition). Leaves the screen alone when nothing moves.
    void DrawAt(double nowMs, int32_t progress, TBitmap& screen);

private:
    struct TShown {
        TMotionPhoto Photo;
        const TBitmap* Still = nullptr; // when Photo is empty
        TBitmap Kept;                   // the outgoing screen, when it stood still
        double StartMs = 0;
        bool Moves() const { return !Photo.Empty() && Photo.Plan().Moves; }
        void DrawAt(double nowMs, TBitmap& screen) const;
    };
    TShown m_current, m_previous;
    bool m_transition = false;
    uint8_t m_id = 0;
    int32_t m_firstProgress = 0;
    uint32_t m_seed = 0;
    std::optional<TTransitionMap> m_map; // while a transition runs over a moving photo
    int32_t m_mapWidth = 0, m_mapHeight = 0;
    TBitmap m_incoming;                  // the incoming photo's picture, kept for its storage
};
