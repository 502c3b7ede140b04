#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "Canvas.h"

// The transition engine: animates the change to a new picture on the window's canvas.
// Placeholder interface: the main window uses exactly these members.
class TCustomEffect {
public:
    TCustomEffect(TCanvas& canvas, int32_t width, int32_t height);
    virtual ~TCustomEffect();
    TCustomEffect(const TCustomEffect&) = delete;
    TCustomEffect& operator=(const TCustomEffect&) = delete;

    uint8_t EffectType = 51;

    // Keeps its own copy; nothing or an empty bitmap releases the picture.
    void SetPicture(const TBitmap* bitmap);
    // Does nothing while Running or without a picture.
    void Start();
    // Ends a running transition and returns once it has ended.
    void Stop();
    bool Running() const { return m_running.load(); }

protected:
    TCanvas& m_canvas;
    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<TBitmap> m_picture;
    std::atomic<bool> m_running{false};
};

class TEffect : public TCustomEffect {
public:
    using TCustomEffect::TCustomEffect;
};
