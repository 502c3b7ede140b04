#pragma once
#include <functional>
#include <mutex>

#include "Bitmap.h"

// The main window's drawing surface: a screen-sized 32-bit image with a recursive
// lock. Whoever draws (the browser's paint, a transition frame) holds the lock for the
// whole drawing and calls Changed() afterwards so the window presents the result.
// The window's paint event only presents the image; it never draws into it itself.
class TCanvas {
public:
    TCanvas(int32_t width, int32_t height);

    // Only while the lock is held.
    TBitmap& Image() { return m_image; }
    const TBitmap& Image() const { return m_image; }

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    std::recursive_mutex& Mutex() { return m_mutex; }

    // Tells the owner that the image changed; set by the window, may be unset.
    std::function<void()> OnChanged;
    void Changed()
    {
        if (OnChanged)
            OnChanged();
    }

private:
    std::recursive_mutex m_mutex;
    TBitmap m_image;
};

// Holds a canvas's lock for a scope, released on every way out.
class TCanvasLock {
public:
    explicit TCanvasLock(TCanvas& canvas) : m_canvas(canvas) { m_canvas.Lock(); }
    ~TCanvasLock() { m_canvas.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TCanvas& m_canvas;
};
