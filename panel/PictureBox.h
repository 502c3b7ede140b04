#pragma once
#include <QWidget>
#include <functional>

#include "PanelPicture.h"

// A plain picture on the panel (its background): drawn at its natural size, the box
// sizing itself to it, and reporting presses, moves and releases of any button.
class TPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget* parent = nullptr);

    const TPanelPicture& Picture() const { return m_picture; }
    void SetPicture(const TPanelPicture& picture);

    std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton button, int x, int y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPanelPicture m_picture;
};
