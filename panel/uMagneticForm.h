#pragma once
#include <QSize>
#include <QWidget>

#include "Rect.h"

// The snapping rule on its own: a proposed window rectangle, the window's current size
// w x h and the screen's size sw x sh. A left or top edge closer than `power` to the
// screen's left/top edge (or beyond it) becomes 0; one closer than `power` to the
// right/bottom edge (or beyond it) lands on that edge. Right and bottom are rebuilt
// from the current size, whatever the proposed rectangle's own size was.
TRect SnapToScreen(const TRect& proposed, int32_t w, int32_t h, int32_t sw, int32_t sh, int32_t power);

// A frameless panel that sticks to the screen's edges. It floats as a child of the
// full-screen main window, so its parent's coordinates are the screen's; without a
// parent it is a top-level window on the primary screen. It only ever moves through
// MoveTo, which runs the snapping rule first.
class TMagneticForm : public QWidget {
    Q_OBJECT
public:
    explicit TMagneticForm(QWidget* parent = nullptr);

    bool Magnetic() const { return m_magnetic; }
    void SetMagnetic(bool on) { m_magnetic = on; }
    int32_t MagneticPower() const { return m_magneticPower; }
    void SetMagneticPower(int32_t power) { m_magneticPower = power; }

    // The window is about to move to `rect`: adjusts it in place by the snapping rule
    // (left unchanged while snapping is off).
    void WMMoving(TRect& rect) const;

    // Moves the top-left corner to (left, top) after snapping; does nothing at all while
    // snapping is off.
    void MoveTo(int left, int top);

    // The size the snapping rule keeps the window within: the parent's (the full-screen
    // main window's) when there is one, else the primary screen's.
    QSize ScreenSize() const;

private:
    bool m_magnetic = false;
    int32_t m_magneticPower = 20;
};
