#pragma once
// Stand-in transition engine for the main window's tests: the members the main window
// uses, recording each call. A started transition runs until the test finishes it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "Canvas.h"
#include "Random.h"

class TCustomEffect {
public:
    TCustomEffect(TCanvas& canvas, int32_t width, int32_t height);
    virtual ~TCustomEffect();
    TCustomEffect(const TCustomEffect&) = delete;
    TCustomEffect& operator=(const TCustomEffect&) = delete;

    uint8_t EffectType = 51;
    void UseGenerator(TRandom& rng) { m_random = &rng; }
    void SetPicture(const TBitmap* bitmap);
    void UsePicture(const TBitmap* bitmap);
    void Start();
    void Stop();
    bool Running() const { return m_running.load(); }
    // The last frame drawn: 0 once started, 100 once finished.
    uint8_t Progress() const { return m_progress.load(); }

    // Test side.
    static TCustomEffect* Instance; // the engine the main window made last
    const TBitmap* Picture() const { return m_picture; }
    const TRandom* Generator() const { return m_random; } // null: none lent
    void SetRunning(bool running) { m_running.store(running); }
    // The last frame: the picture on the canvas, the transition over.
    void Finish();

private:
    TCanvas& m_canvas;
    const TBitmap* m_picture = nullptr;
    std::unique_ptr<TBitmap> m_ownPicture;
    std::atomic<bool> m_running{false};
    std::atomic<uint8_t> m_progress{0};
    TRandom* m_random = nullptr;
};

class TEffect : public TCustomEffect {
public:
    using TCustomEffect::TCustomEffect;
};
