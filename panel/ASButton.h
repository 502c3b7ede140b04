#pragma once
#include <QWidget>
#include <functional>

// Placeholder image button: the checked state and the click event the main window uses.
class TASButton : public QWidget {
    Q_OBJECT
public:
    explicit TASButton(QWidget* parent = nullptr);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    std::function<void(QObject* sender)> OnClick;

private:
    bool m_checked = false;
};
