#pragma once
// Small helpers for driving panel widgets offscreen.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "Bitmap.h"

// Delivers a mouse event the way Qt delivers one to the widget holding the mouse
// (a disabled widget refuses it and it goes on to its parent).
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonPress, pos, button, button);
}
inline void Move(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}
inline void Release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}
inline void DoubleClickPress(QWidget* w, QPoint pos)
{
    SendMouse(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
}
inline void Enter(QWidget* w, QPoint pos = QPoint(1, 1))
{
    const QPointF local(pos);
    QEnterEvent event(local, local, QPointF(w->mapToGlobal(pos)));
    QApplication::sendEvent(w, &event);
}
inline void Leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

inline QImage Solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

inline TBitmap SolidBitmap(int width, int height, uint32_t colour)
{
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (auto& pixel : bitmap.Pixels)
        pixel = 0xFF000000u | colour;
    return bitmap;
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};
