#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

#include "Bitmap.h"
#include "Colors.h"
#include "FitRect.h"
#include "Rect.h"

class QPainter;
class TThumbList;

// One cell of the thumbnail grid. Cells are windowless: the list paints and hit-tests
// them, so ten thousand of them cost no more to show than the dozen on screen. A cell
// keeps only its own small scaled copy of the picture.
class TThumb {
public:
    TThumb(TThumbList& list, int32_t index, int32_t width, int32_t height);

    int32_t Index() const { return m_index; }
    // Position relative to the list's visible client area (negative when scrolled off).
    int32_t Left() const;
    int32_t Top() const;
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Position on the whole (unscrolled) grid.
    int32_t ContentLeft() const { return m_x; }
    int32_t ContentTop() const { return m_y; }

    // Makes the cell's own copy, scaled to fit its inner box, and repaints; the caller
    // may reuse its picture at once. Null leaves the cell without a picture.
    void SetPicture(const TBitmap* picture);
    const QImage& Bitmap() const { return m_bitmap; }

    bool Selected() const { return m_selected; }
    void SetSelected(bool selected);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TColor FillColor() const { return m_fillColor; }
    void SetFillColor(TColor color);
    TColor FrameColor() const { return m_frameColor; }
    void SetFrameColor(TColor color);
    bool MouseInside() const { return m_mouseInside; }

    // The inner box that the picture is fitted into: (5, 5) to (W - 6, H - 6).
    int32_t InnerWidth() const { return m_width - 11; }
    int32_t InnerHeight() const { return m_height - 11; }

    // Paints the cell with its top-left corner at (x, y).
    void Paint(QPainter& painter, int x, int y) const;
    void Repaint() const;

private:
    friend class TThumbList;

    TThumbList& m_list;
    int32_t m_index;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width;
    int32_t m_height;
    QImage m_bitmap; // 24-bit: three quarters of the memory of 32-bit, over many cells
    bool m_selected = false;
    bool m_mouseInside = false;
    QString m_caption;
    TColor m_fillColor = clBlack;
    TColor m_frameColor = clBlack;
    uint16_t m_pressX = 0;
    uint16_t m_pressY = 0;
    bool m_indexed = false; // entered in the list's tile index at (m_x, m_y)
};
