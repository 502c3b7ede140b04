#pragma once
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "PanelPicture.h"

enum TASButtonStyle { syNormal = 0, syCheck = 1 };

// The picture slots, in the order the panel's description lists them.
enum TASButtonPicture {
    bmpNormal = 0,    // enabled, mouse elsewhere, not checked
    bmpDisable,       // disabled, checked or not
    bmpActive,        // mouse over the button, not checked
    bmpDown,          // left button held on the button, not checked
    bmpNormalChecked,
    bmpActiveChecked,
    bmpDownChecked,
    bmpMask,          // kept, never drawn
    bmpSlotCount
};

// A button that is nothing but pictures: one of up to eight, chosen by enabled, mouse
// and checked state. No caption, no focus, no keys; a click is reported via OnClick.
// It paints only its picture, so wherever the picture does not cover it, the parent
// shows through.
class TASButton : public QWidget {
    Q_OBJECT
public:
    enum TMouseState { msNormal = 0, msDown = 1, msActive = 2 };

    explicit TASButton(QWidget* parent = nullptr);
    ~TASButton() override;

    TASButtonStyle Style() const { return m_style; }
    void SetStyle(TASButtonStyle style);
    bool Checked() const { return m_checked; }
    // Only a syCheck button's checked state can change; on any other the call is void.
    void SetChecked(bool checked);
    uint8_t Alpha() const { return m_alpha; }
    // Kept for the panel's description; drawing is always opaque.
    void SetAlpha(uint8_t alpha);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }
    TMouseState MouseState() const { return m_mouseState; }

    // The slot's picture object, or null once null was assigned to it.
    const TPanelPicture* Picture(TASButtonPicture slot) const { return m_pictures[slot].get(); }
    // The picture properties: copies `source` into the slot (null frees the slot's
    // object) and repaints; bmpNormal also sizes the button to its picture.
    void SetPicture(TASButtonPicture slot, const TPanelPicture* source);
    // Loading a stored look: decodes straight into the slot's object, without resizing.
    void LoadPicture(TASButtonPicture slot, const QString& fileName);

    std::function<void(QObject* sender)> OnClick;

protected:
    virtual void DrawImage(QPainter& painter, const TPanelPicture* picture);
    virtual void AssignImage(const TPanelPicture* source, TASButtonPicture slot);
    // A press followed by a release inside the button: toggles a syCheck button, then
    // fires OnClick.
    virtual void Click();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void MouseEnter();
    void MouseLeave();
    void SetMouseState(TMouseState state);

    TASButtonStyle m_style = syNormal;
    bool m_checked = false;
    uint8_t m_alpha = 255;
    bool m_showHint = false;
    TMouseState m_mouseState = msNormal;
    // Where we last saw the pointer while the left button holds it: Qt sends no
    // enter/leave to a widget that has the mouse grabbed, so we find them ourselves.
    bool m_pointerInside = false;
    bool m_pressed = false; // a left press that a release may turn into a click
    std::array<std::unique_ptr<TPanelPicture>, bmpSlotCount> m_pictures;
};
