#include "MotionPlan.h"

#include <algorithm>
#include <cmath>

#include "ShowRules.h"

namespace {

// Screen-proportioned views: the view's width over its height is always this.
double ScreenAspect(int32_t sw, int32_t sh) { return double(sw) / double(sh); }

// Along one side: inside 0 .. extent where the view fits in the photo, else centred on it.
double KeepInside(double at, double size, double extent)
{
    if (size <= extent)
        return std::clamp(at, 0.0, extent - size);
    return (extent - size) / 2;
}

// The view of the zoomed photo: `zoom` times the fitted photo, placed at the share
// (fx, fy) of the way it can travel along each side the fitted photo fills, centred
// along the others.
TViewRect ZoomedView(const TViewRect& fitted, double pw, double ph, double zoom, double fx, double fy)
{
    TViewRect v;
    v.W = fitted.W / zoom;
    v.H = fitted.H / zoom;
    // A side the fitted photo fills is one its view does not pass (up to rounding).
    const bool fillsAcross = fitted.W <= pw * (1 + 1e-9);
    const bool fillsDown = fitted.H <= ph * (1 + 1e-9);
    v.X = fillsAcross ? std::max(0.0, pw - v.W) * fx : (pw - v.W) / 2;
    v.Y = fillsDown ? std::max(0.0, ph - v.H) * fy : (ph - v.H) / 2;
    return v;
}

// A custom rectangle as a view: clipped to the photo, widened to the screen's
// proportions around its centre, moved inside the photo where it fits.
TViewRect CustomView(const TShowRect& r, double pw, double ph, double aspect)
{
    double x0 = std::clamp(double(r.X), 0.0, pw), y0 = std::clamp(double(r.Y), 0.0, ph);
    double x1 = std::clamp(double(r.X) + double(r.W), 0.0, pw), y1 = std::clamp(double(r.Y) + double(r.H), 0.0, ph);
    if (x1 - x0 < 1 || y1 - y0 < 1) {
        x0 = 0, y0 = 0, x1 = pw, y1 = ph;
    }
    double w = x1 - x0, h = y1 - y0;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    if (w / h > aspect)
        h = w / aspect;
    else
        w = h * aspect;
    return {KeepInside(cx - w / 2, w, pw), KeepInside(cy - h / 2, h, ph), w, h};
}

TViewRect Lerp(const TViewRect& a, const TViewRect& b, double e)
{
    return {a.X + (b.X - a.X) * e, a.Y + (b.Y - a.Y) * e, a.W + (b.W - a.W) * e, a.H + (b.H - a.H) * e};
}

double EaseSlope(TEasing easing) { return easing == TEasing::EaseInOut ? 1.5 : 1.0; }

} // namespace

TViewRect FittedView(int32_t photoWidth, int32_t photoHeight, int32_t screenWidth, int32_t screenHeight)
{
    if (photoWidth < 1 || photoHeight < 1 || screenWidth < 1 || screenHeight < 1)
        return {};
    const double pw = photoWidth, ph = photoHeight;
    // Screen pixels per photo pixel when the photo is fitted whole.
    const double k = std::min(double(screenWidth) / pw, double(screenHeight) / ph);
    const double w = screenWidth / k, h = screenHeight / k;
    return {(pw - w) / 2, (ph - h) / 2, w, h};
}

double Ease(TEasing easing, double u)
{
    u = std::clamp(u, 0.0, 1.0);
    return easing == TEasing::EaseInOut ? u * u * (3 - 2 * u) : u;
}

TViewRect RectAt(const TMotionPlan& plan, double ms)
{
    if (!plan.Moves || plan.SpanMs <= 0)
        return plan.Moves ? plan.To : plan.From;
    return Lerp(plan.From, plan.To, Ease(plan.Easing, ms / double(plan.SpanMs)));
}

double PeakScreenSpeed(const TMotionPlan& plan, int32_t screenWidth, int32_t screenHeight)
{
    if (!plan.Moves || plan.SpanMs <= 0)
        return 0;
    // The picture at screen position s shows photo point X + s W / sw; it moves across
    // the screen at (X' + s W' / sw) sw / W, fastest at an edge of the screen and where
    // the view is smallest.
    const double seconds = double(plan.SpanMs) / 1000 * (1 / EaseSlope(plan.Easing));
    const double dx = plan.To.X - plan.From.X, dw = plan.To.W - plan.From.W;
    const double dy = plan.To.Y - plan.From.Y, dh = plan.To.H - plan.From.H;
    const double across = std::max(std::abs(dx), std::abs(dx + dw)) * screenWidth / std::min(plan.From.W, plan.To.W);
    const double down = std::max(std::abs(dy), std::abs(dy + dh)) * screenHeight / std::min(plan.From.H, plan.To.H);
    return std::max(across, down) / seconds;
}

TViewRect CustomMotionView(const TShowRect& rect, int32_t photoWidth, int32_t photoHeight, int32_t screenWidth,
                           int32_t screenHeight)
{
    if (photoWidth <= 0 || photoHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return {};
    return CustomView(rect, photoWidth, photoHeight, ScreenAspect(screenWidth, screenHeight));
}

TMotionPlan BuildMotionPlan(const TPhotoMotion& motion, int32_t photoWidth, int32_t photoHeight,
                            int32_t screenWidth, int32_t screenHeight, int64_t spanMs, int32_t place, TRandom& rng)
{
    TMotionPlan plan;
    plan.SpanMs = std::max<int64_t>(spanMs, 0);
    plan.From = plan.To = FittedView(photoWidth, photoHeight, screenWidth, screenHeight);
    if (motion.Kind == TMotionKind::None)
        return plan;
    // The draws come first, so that a photo that cannot move takes as many as one that can.
    int32_t depth = 0, pointX = 0, pointY = 0;
    if (motion.Kind == TMotionKind::Auto) {
        depth = rng.Next(1001);
        pointX = rng.Next(1001);
        pointY = rng.Next(1001);
    }
    if (plan.From.W <= 0)
        return plan; // no photo or no screen: nothing to move
    const double pw = photoWidth, ph = photoHeight;

    if (motion.Kind == TMotionKind::Custom) {
        const double aspect = ScreenAspect(screenWidth, screenHeight);
        plan.From = CustomView(motion.From, pw, ph, aspect);
        plan.To = CustomView(motion.To, pw, ph, aspect);
        plan.Easing = motion.Easing;
        plan.Moves = true;
        return plan;
    }

    // Auto: the fitted view and a zoomed one, in or out by the photo's place.
    const TViewRect fitted = plan.From;
    const double zoom = MinAutoZoom + (MaxAutoZoom - MinAutoZoom) * depth / 1000.0;
    const double fx = pointX / 1000.0, fy = pointY / 1000.0;
    const bool zoomIn = place % 2 == 0;
    auto planFor = [&](double amount) {
        TMotionPlan p = plan;
        const TViewRect zoomed = ZoomedView(fitted, pw, ph, 1 + (zoom - 1) * amount, fx, fy);
        p.From = zoomIn ? fitted : zoomed;
        p.To = zoomIn ? zoomed : fitted;
        p.Easing = TEasing::Linear;
        p.Moves = true;
        return p;
    };
    // The largest share of the drawn zoom that keeps the speed limit: the speed grows
    // with the share, so halving finds it.
    const double limit = MaxAutoSpeedShare * std::max(screenWidth, screenHeight);
    double amount = 1;
    if (PeakScreenSpeed(planFor(1), screenWidth, screenHeight) > limit) {
        double low = 0, high = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (low + high) / 2;
            (PeakScreenSpeed(planFor(mid), screenWidth, screenHeight) > limit ? high : low) = mid;
        }
        amount = low;
    }
    return planFor(amount);
}

TMotionPlan PlanPhotoMotion(const TShowSection* show, int32_t intervalMs, int32_t photo, int32_t place,
                            int32_t photoWidth, int32_t photoHeight, int32_t screenWidth, int32_t screenHeight,
                            TRandom& rng)
{
    const TPhotoMotion motion =
        show && photo >= 0 && size_t(photo) < show->Photos.size() ? show->Photos[size_t(photo)].Motion : TPhotoMotion{};
    return BuildMotionPlan(motion, photoWidth, photoHeight, screenWidth, screenHeight,
                           PhotoShownTime(show, intervalMs, photo), place, rng);
}
