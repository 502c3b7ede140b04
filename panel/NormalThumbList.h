#pragma once
#include <QWidget>
#include <functional>

#include "Bitmap.h"

// Placeholder thumbnail grid: the members the main window and the panel use.
class TThumbList : public QWidget {
    Q_OBJECT
public:
    explicit TThumbList(QWidget* parent = nullptr);
    int Count() const { return m_count; }
    int Selected() const { return m_selected; }
    void AddThumb(const TBitmap& bitmap, const QString& caption);
    // Selects cell index (ignored out of range); fires OnChanged when notify is set.
    void SelectIndex(int index, bool notify);
    std::function<void(QObject* sender, int OldIndex, int NewIndex)> OnChanged;

private:
    int m_count = 0;
    int m_selected = -1;
};
