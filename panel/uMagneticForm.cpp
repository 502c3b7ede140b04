/*
 * Window snapping for the panel: a pure rule on rectangles, plus a widget that applies it to its
 * own moves against its parent's size or the primary screen's.
 */
#include "uMagneticForm.h"

#include <QGuiApplication>
#include <QScreen>

TRect SnapToScreen(const TRect& proposed, int32_t w, int32_t h, int32_t sw, int32_t sh, int32_t power)
{
    // Both comparisons are strict, and L < power also catches every negative edge, so
    // the rule clamps as well as snaps.
    int32_t left = proposed.Left;
    // With sw 1024, w 450 and power 20, a left of 10 or -30 becomes 0, a left of 560 (above 554)
    // becomes 574, and a left of 300 stays.
    if (left < power)
        left = 0;
    else if (left > sw - w - power)
        left = sw - w;
    int32_t top = proposed.Top;
    if (top < power)
        top = 0;
    else if (top > sh - h - power)
        top = sh - h;
    return Rect(left, top, left + w, top + h);
}

TMagneticForm::TMagneticForm(QWidget* parent) : QWidget(parent) {}

QSize TMagneticForm::ScreenSize() const
{
    if (parentWidget())
        return parentWidget()->size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(0, 0);
}

void TMagneticForm::WMMoving(TRect& rect) const
{
    if (!m_magnetic)
        return;
    const QSize screen = ScreenSize();
    rect = SnapToScreen(rect, width(), height(), screen.width(), screen.height(), m_magneticPower);
}

void TMagneticForm::MoveTo(int left, int top)
{
    // When not magnetic the panel does not move at all, so dragging it only works after
    // SetMagnetic(true).
    if (!m_magnetic)
        return;
    TRect rect = Rect(left, top, left + width(), top + height());
    WMMoving(rect);
    move(rect.Left, rect.Top);
}
