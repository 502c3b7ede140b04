/*
 * A windowless grid cell that keeps its grid position, selection, colours, caption and a fitted
 * copy of its picture, and paints itself when its TThumbList asks. Each setter that changes a
 * value calls Repaint, which hands the cell to the list to repaint its area. Setting an equal
 * value repaints nothing.
 */
#include "Thumb.h"

#include <QPainter>

#include "NormalThumbList.h"
#include "QtBitmap.h"

TThumb::TThumb(TThumbList& list, int32_t index, int32_t width, int32_t height)
    : m_list(list), m_index(index), m_width(width), m_height(height)
{
}

// Grid position minus the scroll offset: m_x 300 with the list scrolled to 250 gives Left 50.
int32_t TThumb::Left() const { return m_x - m_list.HorzScrollPosition(); }
int32_t TThumb::Top() const { return m_y - m_list.VertScrollPosition(); }

void TThumb::SetPicture(const TBitmap* picture)
{
    // Cleared first, so a null, empty or unfittable picture leaves the cell blank.
    m_bitmap = QImage();
    if (picture && !picture->Empty()) {
        const TRect fit = FitRect(picture->Width, picture->Height, InnerWidth(), InnerHeight());
        if (!fit.IsEmpty()) {
            // A fit equal to the picture's own size uses its pixels unscaled.
            const QImage source = ToQImage(*picture);
            // An area-averaging shrink: every photo pixel counts, so fine detail does
            // not alias into the tiny copy.
            const QImage scaled = fit.Width() == picture->Width && fit.Height() == picture->Height
                                      ? source
                                      : source.scaled(fit.Width(), fit.Height(), Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
            m_bitmap = scaled.convertToFormat(QImage::Format_RGB888);
        }
    }
    Repaint();
}

void TThumb::SetSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Repaint();
}

void TThumb::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Repaint();
}

void TThumb::SetFillColor(TColor color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    Repaint();
}

void TThumb::SetFrameColor(TColor color)
{
    if (color == m_frameColor)
        return;
    m_frameColor = color;
    Repaint();
}

void TThumb::Repaint() const { m_list.RepaintThumb(*this); }

void TThumb::Paint(QPainter& painter, int x, int y) const
{
    // Selected: a filled block with a one-pixel outline, right and bottom edges
    // exclusive, as a rectangle from (0, 0) to (W - 1, H - 1) is drawn.
    if (m_selected && m_width > 1 && m_height > 1) {
        // A 100 × 100 cell gets a 99 × 99 frame block and a 97 × 97 fill from (1, 1), which leaves
        // a one-pixel frame ring.
        painter.fillRect(QRect(x, y, m_width - 1, m_height - 1), ToQColor(m_frameColor));
        if (m_width > 3 && m_height > 3)
            painter.fillRect(QRect(x + 1, y + 1, m_width - 3, m_height - 3), ToQColor(m_fillColor));
    }
    if (m_bitmap.isNull())
        return;
    const TRect fit = FitRect(m_bitmap.width(), m_bitmap.height(), InnerWidth(), InnerHeight());
    if (fit.IsEmpty())
        return;
    // The picture starts 5 pixels in, offset by the fit. When the copy already has the fitted size
    // it is drawn without scaling.
    const QRect target(x + 5 + fit.Left, y + 5 + fit.Top, fit.Width(), fit.Height());
    if (target.size() == m_bitmap.size())
        painter.drawImage(target.topLeft(), m_bitmap);
    else
        painter.drawImage(target, m_bitmap);
}
