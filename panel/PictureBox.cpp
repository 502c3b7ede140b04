/*
 * Shows a TPanelPicture at (0, 0) and passes each mouse press, move and release, in its own
 * coordinates, to optional callbacks.
 */
#include "PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "ErrorBox.h"

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::SetPicture(const TPanelPicture& picture)
{
    m_picture = picture;
    // An empty picture keeps the box's current size and leaves the owner to set it.
    if (!m_picture.Empty())
        resize(m_picture.Width(), m_picture.Height());
    update();
}

void TPictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_picture.Draw(painter, 0, 0);
}

void TPictureBox::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted even without a callback, so it does not go on to the parent.
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (OnMouseDown)
        Guarded([&] { OnMouseDown(event->button(), pos.x(), pos.y()); });
}

// Qt delivers the second press of a double click as this event rather than as a press.
void TPictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second quick press is still a press.
    mousePressEvent(event);
}

void TPictureBox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (OnMouseMove)
        Guarded([&] { OnMouseMove(pos.x(), pos.y()); });
}

void TPictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (OnMouseUp)
        Guarded([&] { OnMouseUp(event->button(), pos.x(), pos.y()); });
}
