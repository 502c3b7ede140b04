#pragma once
#include <atomic>
#include <stdexcept>

#include "TBitmap32.h"

// Thrown from a drawing that was asked to stop.
class EDrawingCancelled : public std::runtime_error {
public:
    EDrawingCancelled() : std::runtime_error("drawing cancelled") {}
};

// Another picture drawn so that it can be dropped part-way: once `cancel` is set, the
// next band of rows throws EDrawingCancelled. (A progressive JPEG decodes whole before
// its first row, so it stops only then.)
class TCancellablePicture : public TPicture {
public:
    TCancellablePicture(const TPicture& picture, const std::atomic<bool>& cancel)
        : m_picture(picture), m_cancel(cancel)
    {
    }
    int32_t Width() const override { return m_picture.Width(); }
    int32_t Height() const override { return m_picture.Height(); }
    bool DrawsOpaque() const override { return m_picture.DrawsOpaque(); }
    bool DrawsInBands() const override { return m_picture.DrawsInBands(); }
    void DrawTo(TColor32* pixels) const override
    {
        Check();
        m_picture.DrawTo(pixels);
    }
    void DrawRows(TColor32* pixels, const std::function<void(int32_t)>& rowsDone) const override
    {
        Check();
        m_picture.DrawRows(pixels, [&](int32_t n) {
            Check();
            if (rowsDone)
                rowsDone(n);
        });
    }
    void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                   const std::function<void(int32_t)>& rowsDone) const override
    {
        Check();
        m_picture.DrawBands(rowAt, [&](int32_t n) {
            Check();
            rowsDone(n);
        });
    }

private:
    void Check() const
    {
        if (m_cancel.load(std::memory_order_relaxed))
            throw EDrawingCancelled();
    }
    const TPicture& m_picture;
    const std::atomic<bool>& m_cancel;
};
