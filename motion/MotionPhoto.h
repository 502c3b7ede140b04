#pragma once
#include <cstdint>
#include <functional>

#include "Bitmap.h"
#include "MotionPlan.h"
#include "TBitmap32.h"

// The size a moving photo is fitted to once (PrescaleSize), so that each frame's
// bilinear sampling of it stays near 1:1.
struct TPrescaleSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TPrescaleSize&) const = default;
};

// The prescaled size of a photo of photoWidth x photoHeight moving under `plan`: near 1:1
// at its closest view, never nearer than MaxAutoZoom of the fitted photo counted, so
// that every auto plan of a photo, whatever its drawn depth, gives the same size and the
// photo can be prescaled before its plan is drawn; never more than the photo's own
// pixels (bilinear enlarges the rest), except up to the fitted size for a photo smaller
// than the screen. {0, 0} for a plan that does not move.
TPrescaleSize PrescaleSize(int32_t photoWidth, int32_t photoHeight, const TMotionPlan& plan, int32_t screenWidth,
                           int32_t screenHeight);
// The same size for any plan `motion` may give the photo: what a photo prepared ahead of
// its showing is prescaled to. {0, 0} for a photo that stands still.
TPrescaleSize PrescaleSizeFor(const TPhotoMotion& motion, int32_t photoWidth, int32_t photoHeight,
                              int32_t screenWidth, int32_t screenHeight);
// The photo fitted to `size` with FitPhoto's filter (errors propagate, as from FitPhoto).
TBitmap PrescalePhoto(const TPicture& photo, TPrescaleSize size);

// A photo made ready to be shown under its motion plan, and its screen picture at any
// instant. A photo that moves keeps its prescaled copy (PrescaleSize); a photo that
// stands still keeps FitPhoto's frame itself, pixel for pixel. It owns its pixels and
// only reads them when drawing: several threads may draw from one at once.
class TMotionPhoto {
public:
    TMotionPhoto() = default;
    // Decodes the photo (errors propagate, as from FitPhoto).
    TMotionPhoto(const TPicture& photo, const TMotionPlan& plan, int32_t screenWidth, int32_t screenHeight);
    // A moving photo of photoWidth x photoHeight from its copy prescaled ahead, which
    // must be PrescaleSize of this plan (PrescalePhoto): nothing is decoded or fitted.
    TMotionPhoto(TBitmap prescaled, int32_t photoWidth, int32_t photoHeight, const TMotionPlan& plan,
                 int32_t screenWidth, int32_t screenHeight);

    bool Empty() const { return m_pixels.Empty(); }
    const TMotionPlan& Plan() const { return m_plan; }

    // What is painted over every screen picture this photo gives (its caption): a still
    // photo's frame takes it once, now; a moving one's each frame, so it stays in place
    // while the photo moves under it.
    void SetOverlay(std::function<void(TBitmap& screen)> overlay);

    // The photo's screen picture ms after it came (its plan's time): the screen's size,
    // black (0) where the photo does not reach.
    void DrawAt(double ms, TBitmap& screen) const;

private:
    TMotionPlan m_plan;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    TBitmap m_pixels;     // the still frame, or the photo prescaled by m_scaleX x m_scaleY
    double m_scaleX = 1; // prescaled pixels per photo pixel
    double m_scaleY = 1;
    std::function<void(TBitmap& screen)> m_overlay; // moving photos only
};

// Draws `view` (in the photo's own pixels) of a photo prescaled by scaleX x scaleY into
// `scaled`, over the whole of `screen` (which keeps its size), with a fixed-point
// bilinear filter: every screen pixel samples the photo at its centre, to 1/256 of a
// pixel, so a view moved by a fraction of a pixel moves the picture by that fraction.
// Black (0) where the screen pixel lies wholly outside the photo. Runs AVX2 where the
// processor has it and the fit's kernels may (FastestStretchKernel), with the same pixels.
void DrawView(const TBitmap& scaled, double scaleX, double scaleY, const TViewRect& view, TBitmap& screen);
