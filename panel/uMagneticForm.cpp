#include "uMagneticForm.h"

TMagneticForm::TMagneticForm(QWidget* parent) : QWidget(parent) {}

void TMagneticForm::MoveTo(int left, int top) { move(left, top); }
