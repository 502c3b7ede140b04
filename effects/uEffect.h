#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "Canvas.h"
#include "Random.h"

class TAnimateThread;

// The transition engine: animates the change to a new picture on the window's canvas in
// frames ProgressStep apart (Progress 4, 8, ..., 100) and at least TransitionFrameMs
// apart, by the show's rules. Each frame paints parts of the incoming picture straight
// onto the canvas, over what the screen shows; the screen accumulates the reveal and
// the last frame paints the whole picture.
//
// Everything runs on the UI thread except Start, which may also be called from the
// thread that changed the photo. The animation thread only paces: it hands every frame
// and the final Finish to the UI thread and waits for each.
class TCustomEffect {
public:
    TCustomEffect(TCanvas& canvas, int32_t width, int32_t height);
    // Stops a running transition, waiting for its thread (serving its hand-offs).
    virtual ~TCustomEffect();
    TCustomEffect(const TCustomEffect&) = delete;
    TCustomEffect& operator=(const TCustomEffect&) = delete;

    // The transition id: 1..35 are the catalogue's; 0 and 36..255 draw nothing.
    // Read afresh at every frame.
    uint8_t EffectType = 51;

    // The random transitions draw from the engine's own generator (seed 0) until
    // UseGenerator lends it the caller's, which the caller keeps as long as this
    // engine draws, and draws from only on the engine's thread (the player's UI thread).
    void UseGenerator(TRandom& rng) { m_random = &rng; }
    TRandom& Generator() { return *m_random; }

    // Keeps its own copy; nothing or an empty bitmap releases the picture.
    void SetPicture(const TBitmap* bitmap);
    // Draws `bitmap` itself, without a copy: the caller changes it only after Stop and
    // keeps it as long as the picture may be drawn (until the next picture is given).
    void UsePicture(const TBitmap* bitmap);
    const TBitmap* Picture() const { return m_picture; }

    // Begins a transition; does nothing while Running, while stopping or without a
    // picture. From the second transition on it first draws a frame at Progress 0
    // (DrawsProgress0).
    void Start();
    // Ends a running transition where it stands and returns once its thread has ended;
    // no frame is drawn after it. Does nothing when idle.
    void Stop();

    bool Running() const { return m_running.load(); }
    bool Stopping() const { return m_stopping.load(); }
    uint8_t Progress() const { return m_progress.load(); }
    TAnimateThread* AnimationThread() const { return m_thread.get(); }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    // Sets Progress (capped at 100) and draws that frame when a transition runs and
    // the value changed.
    void SetProgress(int32_t value);
    // Draws the frame at the current Progress onto the canvas, under its lock.
    void RenderFrame();
    // Draws the frame at progress p whether or not a transition runs (previews and
    // benchmarks): the same drawing as a running transition's frame at p.
    void RenderFrameAt(int32_t p);

    // Called on the UI thread by the animation thread.
    void StepFrame();
    void Finish();

protected:
    TCanvas& m_canvas;
    int32_t m_width;
    int32_t m_height;
    const TBitmap* m_picture = nullptr;     // what is drawn: m_ownPicture or the caller's
    std::unique_ptr<TBitmap> m_ownPicture; // SetPicture's copy
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<uint8_t> m_progress{0};
    TRandom m_ownRandom;
    TRandom* m_random = &m_ownRandom; // m_ownRandom or the caller's

private:
    // Joins a thread that has handed over its Finish and is ending.
    void ReapEndedThread();

    std::unique_ptr<TAnimateThread> m_thread;
    std::unique_ptr<TAnimateThread> m_endedThread;
};

class TEffect : public TCustomEffect {
public:
    using TCustomEffect::TCustomEffect;
};
