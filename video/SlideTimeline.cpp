#include "SlideTimeline.h"

#include <stdexcept>

#include "FrameMetrics.h"
#include "FramePlan.h"
#include "MotionPlan.h"
#include "Random.h"
#include "ShowRules.h"

TTimeline BuildTimeline(const TAlbumHeader& header, int32_t photoCount, int32_t width, int32_t height, int32_t fps,
                        uint32_t seed, const TShowSection* show)
{
    if (fps < 1 || photoCount < 1 || width < 1 || height < 1)
        throw std::invalid_argument("a timeline needs photos, a screen and a frame rate");
    TRandom rng(seed);

    TTimeline t;
    t.Fps = fps;
    t.Seed = seed;
    t.Width = width;
    t.Height = height;
    t.HoldMs = HoldTime(header.Interval);

    // A photo's motion draws, skipped here: the painter replays them from MotionSeed
    // once it knows the photo's size.
    auto skipMotion = [&](TTimelineStep& step) {
        step.MotionSeed = rng.Seed();
        const TMotionKind kind = show && size_t(step.Photo) < show->Photos.size()
                                     ? show->Photos[size_t(step.Photo)].Motion.Kind
                                     : TMotionKind::None;
        t.Moves = t.Moves || kind != TMotionKind::None;
        for (int32_t i = 0; i < MotionDraws(kind); ++i)
            rng.Next(1);
    };

    int64_t now = 0;
    t.Steps.push_back({0, 0, false, seed, 0});
    skipMotion(t.Steps.back());
    t.Events.push_back({0, 0, -1});
    now += PhotoHoldTime(show, header.Interval, 0);

    // The player draws the next photo of a random show as soon as one is shown, so
    // that it can be prepared: photo 0's successor first of all.
    int32_t next = NextPhoto(header.PhotoOrder, 0, photoCount, rng);
    TEffectPicker effects;
    int32_t engineProgress = 0; // where the engine stands: it starts at 0
    for (int32_t s = 1; s < photoCount; ++s) {
        if (next < 0)
            break; // this order stands still: the show ends with the photo on the screen
        TTimelineStep step;
        step.Photo = next;
        next = NextPhoto(header.PhotoOrder, step.Photo, photoCount, rng);
        step.Effect = effects.Next(header, rng);
        skipMotion(step);
        step.StartMs = now;
        step.FrameSeed = rng.Seed();
        const int32_t index = int32_t(t.Steps.size());
        if (step.Effect == 0) {
            t.Events.push_back({now, index, -1});
        } else {
            step.DrawsProgress0 = DrawsProgress0(engineProgress);
            for (int32_t p = step.DrawsProgress0 ? 0 : ProgressStep; p <= 100; p += ProgressStep) {
                // Every frame of a drawing id builds its plan, and the random ones draw
                // from the generator as they do.
                if (step.Effect <= 35)
                    BuildFramePlan(step.Effect, FrameMetrics::Compute(width, height, p, ProgressStep), rng);
                t.Events.push_back({now, index, p});
                now += TransitionFrameMs;
                engineProgress = p;
            }
        }
        t.Steps.push_back(step);
        now += PhotoHoldTime(show, header.Interval, step.Photo);
    }
    t.DurationMs = now;
    // Frames 0 .. FrameCount-1 start before the end.
    t.FrameCount = (t.DurationMs * fps + 999) / 1000;
    return t;
}
