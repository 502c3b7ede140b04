#include "SlideTimeline.h"

#include <stdexcept>

#include "FrameMetrics.h"
#include "FramePlan.h"
#include "Random.h"

namespace {

// The engine's progress points per frame.
constexpr int32_t ProgressStep = 4;

// Restores the program's generator on every way out.
class TSeedKeeper {
public:
    TSeedKeeper() : m_saved(RandSeed()) {}
    ~TSeedKeeper() { SetRandSeed(m_saved); }

private:
    uint32_t m_saved;
};

// The browser's slide-show step: the next index, or -1 when the step does nothing.
int32_t NextPhoto(uint8_t order, int32_t current, int32_t count)
{
    switch (order) {
    case poRandom:
        return count > 0 ? Random(count) : -1;
    case poForward:
        if (current == count - 1)
            return current != 0 ? 0 : -1;
        return current + 1;
    case poBackward:
        if (current == 0)
            return count > 0 && count - 1 != 0 ? count - 1 : -1;
        return current - 1;
    default:
        return -1;
    }
}

// The browser's pick of the next transition id; position carries over between picks.
uint8_t NextEffect(const TAlbumHeader& header, int32_t& position)
{
    const int32_t count = header.EffectCount;
    if (count == 0)
        return 0;
    switch (header.EffectOrder) {
    case poRandom: position = Random(count); break;
    case poForward: position = position < count - 1 ? position + 1 : 0; break;
    case poBackward: position = position <= 0 ? count - 1 : position - 1; break;
    default: break;
    }
    return position >= 0 && position < count ? header.Effects[position] : 0;
}

} // namespace

int64_t HoldTime(int32_t intervalMs)
{
    const int64_t ticks = (int64_t(intervalMs) + SlideShowTickMs - 1) / SlideShowTickMs;
    return (ticks < 1 ? 1 : ticks) * SlideShowTickMs;
}

TTimeline BuildTimeline(const TAlbumHeader& header, int32_t photoCount, int32_t width, int32_t height, int32_t fps,
                        uint32_t seed)
{
    if (fps < 1 || photoCount < 1 || width < 1 || height < 1)
        throw std::invalid_argument("a timeline needs photos, a screen and a frame rate");
    TSeedKeeper keeper;
    SetRandSeed(seed);

    TTimeline t;
    t.Fps = fps;
    t.Seed = seed;
    t.Width = width;
    t.Height = height;
    t.HoldMs = HoldTime(header.Interval);

    int64_t now = 0;
    t.Steps.push_back({0, 0, false, seed, 0});
    t.Events.push_back({0, 0, -1});
    now += t.HoldMs;

    int32_t current = 0;
    int32_t effectPosition = -1;
    bool engineUsed = false;
    for (int32_t s = 1; s < photoCount; ++s) {
        const int32_t next = NextPhoto(header.PhotoOrder, current, photoCount);
        if (next < 0)
            break; // this order stands still: the show ends with the photo on the screen
        current = next;
        TTimelineStep step;
        step.Photo = current;
        step.Effect = NextEffect(header, effectPosition);
        step.StartMs = now;
        step.FrameSeed = RandSeed();
        const int32_t index = int32_t(t.Steps.size());
        if (step.Effect == 0) {
            t.Events.push_back({now, index, -1});
        } else {
            step.DrawsProgress0 = engineUsed;
            engineUsed = true;
            for (int32_t p = step.DrawsProgress0 ? 0 : ProgressStep; p <= 100; p += ProgressStep) {
                // Every frame of a drawing id builds its plan, and the random ones draw
                // from the generator as they do.
                if (step.Effect <= 35)
                    BuildFramePlan(step.Effect, FrameMetrics::Compute(width, height, p, ProgressStep), Random);
                t.Events.push_back({now, index, p});
                now += TransitionFrameMs;
            }
        }
        t.Steps.push_back(step);
        now += t.HoldMs;
    }
    t.DurationMs = now;
    // Frames 0 .. FrameCount-1 start before the end.
    t.FrameCount = (t.DurationMs * fps + 999) / 1000;
    return t;
}
