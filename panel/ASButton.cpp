#include "ASButton.h"

TASButton::TASButton(QWidget* parent) : QWidget(parent) {}

void TASButton::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}
