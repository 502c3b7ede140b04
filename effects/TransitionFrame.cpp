/*
 * Draws one transition frame by building its FramePlan from the frame's metrics and replaying it
 * onto the screen with StretchCopy and Draw. PaintTransitionUpTo repeats single frames in
 * ProgressStep steps, so the random transitions draw in the same order as when every frame is
 * painted.
 */
#include "TransitionFrame.h"

#include <variant>

#include "Blit.h"
#include "FrameMetrics.h"
#include "FramePlan.h"
#include "ShowRules.h"

namespace {

void DrawPlan(TBitmap& screen, const TBitmap& picture, const FramePlan& plan, int32_t p)
{
    for (const TEarlyPiece& piece : plan.Early) {
        if (const CopyPiece* copy = std::get_if<CopyPiece>(&piece)) {
            StretchCopy(screen, copy->Dest, picture, copy->Source);
        } else {
            const MirrorPiece& mirror = std::get<MirrorPiece>(piece);
            // Only the part of the source inside the picture is stretched over the widened
            // destination.
            const TRect source = Intersect(mirror.Source, Rect(0, 0, picture.Width, picture.Height));
            if (mirror.Dest.IsEmpty() || source.IsEmpty())
                continue;
            TRect dest = mirror.Dest;
            if (mirror.Direction == TFlip::LeftToRight) {
                --dest.Left;
                ++dest.Right;
            } else {
                --dest.Top;
                ++dest.Bottom;
            }
            StretchCopy(screen, dest, picture, source, mirror.Direction);
        }
    }
    // At 100 the whole picture replaces the screen whatever the final element is; at 0 only the
    // early pieces are drawn.
    if (p >= 100) {
        Draw(screen, 0, 0, picture);
    } else if (p > 0) {
        if (const CopyPiece* copy = std::get_if<CopyPiece>(&plan.Final))
            StretchCopy(screen, copy->Dest, picture, copy->Source);
        else if (const TRegion* region = std::get_if<TRegion>(&plan.Final))
            Draw(screen, 0, 0, picture, region);
    }
}

} // namespace

void PaintTransitionFrame(TBitmap& screen, const TBitmap& picture, uint8_t id, int32_t width, int32_t height,
                          int32_t progress, TRandom& rng)
{
    // Ids out of range return before any plan is built, so rng is not drawn from.
    if (id < 1 || id > 35)
        return;
    const FrameMetrics metrics = FrameMetrics::Compute(width, height, progress, ProgressStep);
    // Built at every progress, 0 and 100 included, even where its final element is not
    // drawn: the random transitions draw their numbers in every frame.
    const FramePlan plan = BuildFramePlan(id, metrics, rng);
    DrawPlan(screen, picture, plan, progress);
}

void PaintTransitionUpTo(TBitmap& screen, const TBitmap& picture, uint8_t id, int32_t width, int32_t height,
                         int32_t firstProgress, int32_t progress, TRandom& rng)
{
    // Frames firstProgress, firstProgress + ProgressStep and so on are painted in order, up to the
    // last one not past progress.
    for (int32_t p = firstProgress; p <= progress; p += ProgressStep)
        PaintTransitionFrame(screen, picture, id, width, height, p, rng);
}
