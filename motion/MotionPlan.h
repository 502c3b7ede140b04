#pragma once
#include <cstdint>

#include "Random.h"
#include "ShowSection.h"

// Where a photo's pan and zoom goes over the time it is shown: a value made once per
// showing and asked for the view at any instant. Pure, no Qt, no globals: the player,
// the video, `frame --at` and the web engine all plan a motion with these functions.
//
// A view is the part of the photo that fills the screen, in the photo's own pixels and
// sub-pixel, always in the screen's proportions (the photo is never stretched). At
// 100 % it is the photo fitted as FitPhoto places it: the whole photo, with bars where
// its proportions are not the screen's.

// A rectangle of the photo, in its own pixels; fractions allowed.
struct TViewRect {
    double X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TViewRect&) const = default;
};

struct TMotionPlan {
    // False: the photo stands still and is drawn exactly as FitPhoto fits it.
    bool Moves = false;
    TViewRect From, To;
    TEasing Easing = TEasing::Linear;
    int64_t SpanMs = 0; // From at 0 ms, To at SpanMs and after
    bool operator==(const TMotionPlan&) const = default;
};

// Auto motion zooms between 100 % of the fitted photo and at most this much.
constexpr double MaxAutoZoom = 1.15;
// ... and at least this much, where the speed limit leaves room for it.
constexpr double MinAutoZoom = 1.08;
// The speed limit of auto motion: no point of the picture moves across the screen
// faster than this share of the screen's larger side per second (58 px/s on a
// 1920-wide screen, about one pixel per frame at 60 Hz). Slow enough that the eye
// follows it as a drift rather than a pan, and that the whole 15 % zoom takes five
// seconds or more; a short hold gets a smaller zoom instead of a faster one.
constexpr double MaxAutoSpeedShare = 0.03;

// The view of the whole photo fitted to the screen (100 %).
TViewRect FittedView(int32_t photoWidth, int32_t photoHeight, int32_t screenWidth, int32_t screenHeight);

// The plan of `motion` for a photo of photoWidth x photoHeight on a screen of
// screenWidth x screenHeight, shown for spanMs (PhotoShownTime). `place` is the photo's
// place in the show (its step): auto motion zooms in on even places, out on odd ones.
//
// Auto draws three numbers from rng, always in this order and whatever the photo:
// the zoom's depth (MinAutoZoom .. MaxAutoZoom), then the point it drifts toward
// across, then down. None and custom motions draw nothing. The zoom and drift are cut
// back, never sped up, to keep MaxAutoSpeedShare. The zoomed view stays inside the
// photo; along a side the fitted photo does not fill, the view stays centred, so no
// black shows where the photo covers the screen.
//
// Custom rectangles are clipped to the photo (one that misses it becomes the whole
// photo), then widened to the screen's proportions around their centre and moved back
// inside the photo where the photo is large enough; they keep their easing and speed.
TMotionPlan BuildMotionPlan(const TPhotoMotion& motion, int32_t photoWidth, int32_t photoHeight,
                            int32_t screenWidth, int32_t screenHeight, int64_t spanMs, int32_t place, TRandom& rng);

// The plan of photo `photo` of an album (its motion from the show section, none without
// one) shown at step `place` of the show, over PhotoShownTime: what every drawer of a
// show asks. Draws as BuildMotionPlan.
TMotionPlan PlanPhotoMotion(const TShowSection* show, int32_t intervalMs, int32_t photo, int32_t place,
                            int32_t photoWidth, int32_t photoHeight, int32_t screenWidth, int32_t screenHeight,
                            TRandom& rng);

// A custom motion's rectangle as the motion shows it on that screen: clipped to the
// photo (one that misses it is the whole photo), widened to the screen's proportions
// around its centre, moved back inside the photo where the photo is large enough. What
// BuildMotionPlan makes of each custom rectangle; the maker draws and keeps them so.
TViewRect CustomMotionView(const TShowRect& rect, int32_t photoWidth, int32_t photoHeight, int32_t screenWidth,
                           int32_t screenHeight);

// How many numbers BuildMotionPlan draws for a motion of this kind: 3 for auto, else 0.
constexpr int32_t MotionDraws(TMotionKind kind) { return kind == TMotionKind::Auto ? 3 : 0; }

// The eased share of the way at u (0..1): u itself, or 3u^2 - 2u^3 for ease-in-out.
double Ease(TEasing easing, double u);

// The view at ms after the photo came (clamped to 0 .. SpanMs).
TViewRect RectAt(const TMotionPlan& plan, double ms);

// The fastest any point of the picture crosses the screen under the plan, in screen
// pixels per second: what MaxAutoSpeedShare bounds.
double PeakScreenSpeed(const TMotionPlan& plan, int32_t screenWidth, int32_t screenHeight);
