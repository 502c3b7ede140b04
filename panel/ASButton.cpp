/*
 * Implements a button that draws only pictures. It owns one TPanelPicture per slot and, at each
 * paint, picks the slot from the enabled, mouse and checked state. Enter and leave events track
 * the mouse state; while the left button is held, move events track it instead, since Qt sends no
 * enter or leave then. A left press followed by a release inside the widget becomes Click, which
 * toggles a check button and then calls OnClick.
 */
#include "ASButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

TASButton::TASButton(QWidget* parent) : QWidget(parent)
{
    // Each slot starts with an empty object, so LoadPicture and Picture have something to work on
    // until null is assigned.
    for (auto& picture : m_pictures)
        picture = std::make_unique<TPanelPicture>();
    setFocusPolicy(Qt::NoFocus);
    // This size holds until a bmpNormal picture is set.
    resize(30, 30);
}

TASButton::~TASButton() = default;

void TASButton::SetStyle(TASButtonStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void TASButton::SetChecked(bool checked)
{
    // On a syNormal button even unchecking is ignored, so m_checked keeps its value.
    if (m_style != syCheck || checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void TASButton::SetAlpha(uint8_t alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    update();
}

void TASButton::SetPicture(TASButtonPicture slot, const TPanelPicture* source)
{
    AssignImage(source, slot);
    update();
    // Assigning null to bmpNormal frees it and keeps the current size.
    if (slot == bmpNormal && m_pictures[bmpNormal])
        resize(m_pictures[bmpNormal]->Width(), m_pictures[bmpNormal]->Height());
}

void TASButton::LoadPicture(TASButtonPicture slot, const QString& fileName)
{
    if (!m_pictures[slot])
        m_pictures[slot] = std::make_unique<TPanelPicture>();
    m_pictures[slot]->LoadFromFile(fileName);
    update();
}

void TASButton::AssignImage(const TPanelPicture* source, TASButtonPicture slot)
{
    if (!source) {
        m_pictures[slot].reset();
        return;
    }
    if (!m_pictures[slot])
        m_pictures[slot] = std::make_unique<TPanelPicture>();
    m_pictures[slot]->Assign(*source);
}

void TASButton::paintEvent(QPaintEvent*)
{
    // Nothing is filled: the parent shows wherever the picture does not reach.
    if (!isVisible())
        return;
    TASButtonPicture slot;
    // Disabled outranks pressed, which outranks hover; the checked flag then picks the checked
    // variant, and bmpMask is never chosen.
    if (!isEnabled())
        slot = bmpDisable;
    else if (m_mouseState == msDown)
        slot = m_checked ? bmpDownChecked : bmpDown;
    else if (m_mouseState == msActive)
        slot = m_checked ? bmpActiveChecked : bmpActive;
    else
        slot = m_checked ? bmpNormalChecked : bmpNormal;
    QPainter painter(this);
    DrawImage(painter, m_pictures[slot].get());
}

void TASButton::DrawImage(QPainter& painter, const TPanelPicture* picture)
{
    // A missing state falls back once to the resting picture of the checked state.
    if (!picture || picture->Empty())
        picture = m_pictures[m_checked ? bmpNormalChecked : bmpNormal].get();
    if (!picture)
        return;
    // A smaller picture is centred and a larger one starts at 0; for example, a 20-pixel picture
    // in 30 pixels gets x = 5.
    const int x = picture->Width() < width() ? (width() - picture->Width()) / 2 : 0;
    const int y = picture->Height() < height() ? (height() - picture->Height()) / 2 : 0;
    picture->Draw(painter, x, y);
}

void TASButton::Click()
{
    // The toggle comes before OnClick so the handler sees the new state.
    if (m_style == syCheck && isEnabled())
        SetChecked(!m_checked);
    if (OnClick)
        OnClick(this);
}

bool TASButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !m_showHint) {
        // Ignoring the tooltip while returning true keeps Qt from showing it when hints are off.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TASButton::SetMouseState(TMouseState state)
{
    m_mouseState = state;
    update();
}

void TASButton::MouseEnter()
{
    m_pointerInside = true;
    SetMouseState(msActive);
}

void TASButton::MouseLeave()
{
    m_pointerInside = false;
    SetMouseState(msNormal);
}

void TASButton::enterEvent(QEnterEvent* event)
{
    MouseEnter();
    QWidget::enterEvent(event);
}

void TASButton::leaveEvent(QEvent* event)
{
    MouseLeave();
    QWidget::leaveEvent(event);
}

void TASButton::mousePressEvent(QMouseEvent* event)
{
    // Qt delivers no presses to a disabled widget, so this one is enabled.
    if (event->button() == Qt::LeftButton) {
        // m_pointerInside is set here because the press itself happened inside.
        m_pressed = true;
        m_pointerInside = true;
        SetMouseState(msDown);
    }
    event->accept();
}

void TASButton::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The position is in widget coordinates, so rect() tells inside from outside even while
        // the mouse is grabbed.
        const bool inside = rect().contains(event->position().toPoint());
        if (inside && !m_pointerInside)
            MouseEnter();
        else if (!inside && m_pointerInside)
            MouseLeave();
    }
    event->accept();
}

void TASButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Dragged out the state went normal and stays so; dragged back in it is active.
    SetMouseState(m_mouseState == msNormal ? msNormal : msActive);
    // Only a left press on this button, released within its rect, counts; the state is reset
    // before Click so a handler sees a finished press.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Click();
}

void TASButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is no press: no pressed picture, no click.
    event->accept();
}

void TASButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling the button during a press cancels the click that the release would have made.
        if (!isEnabled())
            m_pressed = false;
        update();
    }
    QWidget::changeEvent(event);
}
