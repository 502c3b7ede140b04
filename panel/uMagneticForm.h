#pragma once
#include <QWidget>

// Placeholder edge-snapping window: MoveTo places it (screen coordinates).
class TMagneticForm : public QWidget {
    Q_OBJECT
public:
    explicit TMagneticForm(QWidget* parent = nullptr);
    void MoveTo(int left, int top);
};
