#include "NormalThumbList.h"

TThumbList::TThumbList(QWidget* parent) : QWidget(parent) {}

void TThumbList::AddThumb(const TBitmap&, const QString&) { ++m_count; }

void TThumbList::SelectIndex(int index, bool notify)
{
    if (index < 0 || index >= m_count)
        return;
    const int old = m_selected;
    m_selected = index;
    if (notify && OnChanged)
        OnChanged(this, old, index);
}
