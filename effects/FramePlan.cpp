/*
 * Turns a transition id and one frame's geometry into a FramePlan that TransitionFrame.cpp
 * replays. Ids 1..11 are fixed rectangles worked out from the reached width pw and height ph, and
 * ids 12..35 hand the frame to TransitionRegion along with rng. Early pieces are drawn at every
 * progress, and the final element is drawn only while progress is strictly between 0 and 100.
 */
#include "FramePlan.h"

// The fold grows from nothing at either end and is capped in the middle. With L = 100: x = 10
// gives h(10) = 5, x = 95 gives h(5) = 2, and x = 50 gives L / 10 = 10; at x = 20 both branches
// meet at 10.
int32_t FoldBand(int32_t x, int32_t L)
{
    if (x < L / 5)
        return h(x);
    if (L - x < L / 5)
        return h(L - x);
    return L / 10;
}

namespace {

// Source equals Dest, so the picture shows unstretched in its own place.
CopyPiece InPlace(const TRect& r) { return {r, r}; }

} // namespace

FramePlan BuildFramePlan(uint8_t id, const FrameMetrics& m, TRandomFn rng)
{
    const int32_t W = m.W, H = m.H, pw = m.pw, ph = m.ph;
    FramePlan plan;
    auto early = [&](const TEarlyPiece& piece) { plan.Early.push_back(piece); };
    switch (id) {
    case 1:
        // A centred vertical strip about pw wide; W = 800 and pw = 200 give columns 300..499.
        plan.Final = InPlace(Rect(h(W - pw), 0, h(W + pw), H));
        break;
    case 2:
        // Strips grow from the left and right edges, each h(pw) + 1 wide.
        early(InPlace(Rect(0, 0, h(pw) + 1, H)));
        plan.Final = InPlace(Rect(W - h(pw) - 1, 0, W, H));
        break;
    case 3: {
        const int32_t fold = FoldBand(pw, W);
        // The fold just past the revealed part shows the next strip of the picture turned over.
        early(MirrorPiece{Rect(pw, 0, pw + fold, H), Rect(pw + fold, 0, pw + 2 * fold, H), TFlip::LeftToRight});
        plan.Final = InPlace(Rect(0, 0, pw, H));
        break;
    }
    case 4: {
        const int32_t fold = FoldBand(pw, W);
        early(MirrorPiece{Rect(W - pw - fold, 0, W - pw, H), Rect(W - pw - 2 * fold, 0, W - pw - fold, H),
                          TFlip::LeftToRight});
        plan.Final = InPlace(Rect(W - pw, 0, W, H));
        break;
    }
    case 5:
        plan.Final = InPlace(Rect(0, h(H - ph), W, h(H + ph)));
        break;
    case 6: {
        const int32_t fold = FoldBand(ph, H);
        early(MirrorPiece{Rect(0, ph, W, ph + fold), Rect(0, ph + fold, W, ph + 2 * fold), TFlip::TopToBottom});
        plan.Final = InPlace(Rect(0, 0, W, ph));
        break;
    }
    case 7: {
        const int32_t fold = FoldBand(ph, H);
        early(MirrorPiece{Rect(0, H - ph - fold, W, H - ph), Rect(0, H - ph - 2 * fold, W, H - ph - fold),
                          TFlip::TopToBottom});
        plan.Final = InPlace(Rect(0, H - ph, W, H));
        break;
    }
    case 8:
        // A centred rectangle that keeps the screen's proportions because pw and ph do.
        plan.Final = InPlace(Rect(h(W - pw), h(H - ph), h(W + pw), h(H + ph)));
        break;
    case 9:
        early(InPlace(Rect(0, 0, W, h(ph))));
        early(InPlace(Rect(0, H - h(ph), W, H)));
        early(InPlace(Rect(0, 0, h(pw), H)));
        plan.Final = InPlace(Rect(W - h(pw), 0, W, H));
        break;
    case 10:
        early(InPlace(Rect(0, 0, h(pw) + 1, h(ph) + 1)));
        early(InPlace(Rect(0, H - h(ph) - 1, h(pw) + 1, H)));
        early(InPlace(Rect(W - h(pw) - 1, H - h(ph) - 1, W, H)));
        plan.Final = InPlace(Rect(W - h(pw) - 1, 0, W, h(ph) + 1));
        break;
    case 11: {
        const int32_t hw = h(W), hh = h(H);
        // Each quarter slides in from outside its corner at about its own size. At pw == W the
        // destination equals the source quarter: W = 800 and pw = 800 give columns 0..400 for
        // both.
        early(CopyPiece{Rect(h(pw - W), 0, h(pw) + 1, hh + 1), Rect(0, 0, hw + 1, hh + 1)});
        early(CopyPiece{Rect(hw - 1, h(ph - H), W, h(ph) + 1), Rect(hw - 1, 0, W, hh + 1)});
        early(CopyPiece{Rect(W - h(pw), hh - 1, W + h(W - pw), H), Rect(hw + 1, hh - 1, W, H)});
        plan.Final = CopyPiece{Rect(0, H - h(ph), hw + 1, H + h(H - ph)), Rect(0, hh + 1, hw + 1, H)};
        break;
    }
    default:
        // Any other id leaves Early empty and Final as monostate, so nothing is drawn.
        if (id >= 12 && id <= 35)
            plan.Final = TransitionRegion(id, m, rng);
        break;
    }
    return plan;
}
