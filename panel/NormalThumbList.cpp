#include "NormalThumbList.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

namespace {
// Side of the square tiles of the cell index; a 100-pixel cell touches at most four.
constexpr int32_t TileSize = 128;

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

uint64_t TileKey(int32_t tx, int32_t ty) { return (uint64_t(uint32_t(ty)) << 32) | uint32_t(tx); }
}

TThumbList::TThumbList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

TThumbList::~TThumbList()
{
    // The cells go before the scroll area does: nothing may point at them after this.
    verticalScrollBar()->removeEventFilter(this);
    horizontalScrollBar()->removeEventFilter(this);
    m_hover = nullptr;
    m_capture = nullptr;
}

void TThumbList::SetSeg(int32_t seg)
{
    if (seg == m_seg)
        return;
    m_seg = seg;
    Arrange(0);
}

void TThumbList::SetFocusColor(TColor color)
{
    if (color == m_focusColor)
        return;
    m_focusColor = color;
    viewport()->update();
}

void TThumbList::SetBorderColor(TColor color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    viewport()->update();
}

void TThumbList::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    viewport()->update();
}

void TThumbList::SetFlatScrollBars()
{
    const QString style = QStringLiteral(
        "QScrollBar { background: #eceef1; border: none; margin: 0; }"
        "QScrollBar:vertical { width: 12px; } QScrollBar:horizontal { height: 12px; }"
        "QScrollBar::handle { background: #b4bac3; border-radius: 4px; margin: 2px; }"
        "QScrollBar::handle:vertical { min-height: 24px; } QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::handle:hover { background: #58b8ff; } QScrollBar::handle:pressed { background: #2f8fd8; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    verticalScrollBar()->setStyleSheet(style);
    horizontalScrollBar()->setStyleSheet(style);
}

int32_t TThumbList::ClientWidth() const { return viewport()->width(); }
int32_t TThumbList::ClientHeight() const { return viewport()->height(); }
int32_t TThumbList::HorzScrollPosition() const { return horizontalScrollBar()->value(); }
int32_t TThumbList::VertScrollPosition() const { return verticalScrollBar()->value(); }
void TThumbList::SetVertScrollPosition(int32_t position) { verticalScrollBar()->setValue(position); }
void TThumbList::SetHorzScrollPosition(int32_t position) { horizontalScrollBar()->setValue(position); }

TThumb& TThumbList::AddThumb()
{
    const int32_t index = Count();
    TThumb& thumb = m_cells.emplace_back(*this, index, m_thumbWidth, m_thumbHeight);
    thumb.m_fillColor = m_focusColor;
    thumb.m_frameColor = m_borderColor;
    Arrange(index);
    return thumb;
}

void TThumbList::ComputeColCount()
{
    const int32_t count = Count();
    if (count == 0) {
        m_colCount = 0;
        return;
    }
    // Never fewer than one column or row: a list too small for a cell still lays its
    // cells out in a line instead of dividing by zero.
    if (m_sortType == stLeft) {
        const int32_t pitch = m_thumbHeight + m_seg;
        const int32_t rows = pitch > 0 ? std::max(1, ClientHeight() / pitch) : 1;
        m_colCount = count / rows + (count % rows ? 1 : 0);
    } else {
        const int32_t pitch = m_thumbWidth + m_seg;
        m_colCount = pitch > 0 ? std::max(1, ClientWidth() / pitch) : 1;
    }
}

void TThumbList::SettlePendingResize()
{
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        return;
    setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent resize(size(), QSize());
    QCoreApplication::sendEvent(this, &resize);
}

void TThumbList::Arrange(int32_t from)
{
    const int32_t count = Count();
    if (count == 0 || from < 0 || from >= count)
        return;
    SettlePendingResize();
    ComputeColCount();
    // The origin is the first cell's place in the unscrolled grid (Seg for a cell not yet
    // placed, or one beyond Seg), so cells placed now line up with the others whatever
    // the scroll position: read off the scrolled place, a first cell scrolled to exactly
    // 0 looked unplaced and new cells landed Seg too far.
    int32_t x0 = m_cells[0].ContentLeft();
    if (x0 == 0 || x0 > m_seg)
        x0 = m_seg;
    int32_t y0 = m_cells[0].ContentTop();
    if (y0 == 0 || y0 > m_seg)
        y0 = m_seg;
    if (from == 0) {
        m_tiles.clear();
        m_extentRight = m_extentBottom = 0;
    }
    for (int32_t i = from; i < count; ++i) {
        TThumb& thumb = m_cells[size_t(i)];
        if (from == 0)
            thumb.m_indexed = false;
        else
            UnindexCell(thumb);
        thumb.m_x = x0 + (i % m_colCount) * (m_thumbWidth + m_seg);
        thumb.m_y = y0 + (i / m_colCount) * (m_thumbHeight + m_seg);
        IndexCell(thumb);
    }
    if (from == 0) {
        for (const TThumb& thumb : m_cells) {
            m_extentRight = std::max(m_extentRight, thumb.m_x + thumb.m_width);
            m_extentBottom = std::max(m_extentBottom, thumb.m_y + thumb.m_height);
        }
    } else {
        for (int32_t i = from; i < count; ++i) {
            const TThumb& thumb = m_cells[size_t(i)];
            m_extentRight = std::max(m_extentRight, thumb.m_x + thumb.m_width);
            m_extentBottom = std::max(m_extentBottom, thumb.m_y + thumb.m_height);
        }
    }
    viewport()->update();
    UpdateScrollRanges();
}

void TThumbList::IndexCell(const TThumb& thumb)
{
    const int32_t tx0 = FloorDiv(thumb.m_x, TileSize), tx1 = FloorDiv(thumb.m_x + thumb.m_width - 1, TileSize);
    const int32_t ty0 = FloorDiv(thumb.m_y, TileSize), ty1 = FloorDiv(thumb.m_y + thumb.m_height - 1, TileSize);
    for (int32_t ty = ty0; ty <= ty1; ++ty)
        for (int32_t tx = tx0; tx <= tx1; ++tx)
            m_tiles[TileKey(tx, ty)].push_back(thumb.m_index);
    const_cast<TThumb&>(thumb).m_indexed = true;
}

void TThumbList::UnindexCell(const TThumb& thumb)
{
    if (!thumb.m_indexed)
        return;
    const int32_t tx0 = FloorDiv(thumb.m_x, TileSize), tx1 = FloorDiv(thumb.m_x + thumb.m_width - 1, TileSize);
    const int32_t ty0 = FloorDiv(thumb.m_y, TileSize), ty1 = FloorDiv(thumb.m_y + thumb.m_height - 1, TileSize);
    for (int32_t ty = ty0; ty <= ty1; ++ty)
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            auto it = m_tiles.find(TileKey(tx, ty));
            if (it == m_tiles.end())
                continue;
            auto& cells = it->second;
            cells.erase(std::remove(cells.begin(), cells.end(), thumb.m_index), cells.end());
            if (cells.empty())
                m_tiles.erase(it);
        }
    const_cast<TThumb&>(thumb).m_indexed = false;
}

template <typename F> void TThumbList::ForEachCellIn(const QRect& contentRect, F&& f)
{
    if (contentRect.isEmpty() || m_tiles.empty())
        return;
    const int32_t tx0 = FloorDiv(contentRect.left(), TileSize), tx1 = FloorDiv(contentRect.right(), TileSize);
    const int32_t ty0 = FloorDiv(contentRect.top(), TileSize), ty1 = FloorDiv(contentRect.bottom(), TileSize);
    std::vector<int32_t> found;
    for (int32_t ty = ty0; ty <= ty1; ++ty)
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            auto it = m_tiles.find(TileKey(tx, ty));
            if (it != m_tiles.end())
                found.insert(found.end(), it->second.begin(), it->second.end());
        }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (int32_t index : found) {
        TThumb& thumb = m_cells[size_t(index)];
        if (contentRect.intersects(QRect(thumb.m_x, thumb.m_y, thumb.m_width, thumb.m_height)))
            f(thumb);
    }
}

TThumb* TThumbList::ThumbAt(QPoint point)
{
    // Later cells lie above earlier ones, so the last one found wins.
    TThumb* hit = nullptr;
    const QPoint content = point + QPoint(HorzScrollPosition(), VertScrollPosition());
    ForEachCellIn(QRect(content, QSize(1, 1)), [&hit](TThumb& thumb) { hit = &thumb; });
    return hit;
}

void TThumbList::UpdateScrollRanges()
{
    const int32_t vmax = std::max(0, m_extentBottom - ClientHeight());
    const int32_t hmax = std::max(0, m_extentRight - ClientWidth());
    verticalScrollBar()->setPageStep(std::max(1, ClientHeight()));
    horizontalScrollBar()->setPageStep(std::max(1, ClientWidth()));
    // May show or hide a bar, which resizes the client area and arranges again.
    verticalScrollBar()->setRange(0, vmax);
    horizontalScrollBar()->setRange(0, hmax);
}

void TThumbList::SelectIndex(int32_t index, bool notify)
{
    if (index < 0 || index >= Count())
        return;
    const int32_t old = m_itemIndex;
    ChangeSelection(index);
    if (notify && OnChanged)
        OnChanged(this, old, m_itemIndex);
}

void TThumbList::ChangeSelection(int32_t index)
{
    if (index == m_itemIndex)
        return;
    SettlePendingResize();
    if (m_itemIndex != -1)
        m_cells[size_t(m_itemIndex)].SetSelected(false);
    m_itemIndex = index;
    TThumb& thumb = m_cells[size_t(index)];
    thumb.SetSelected(true);
    // Into view with Seg to spare, measured against the list's outer size.
    const int32_t t = thumb.Top(), h = thumb.Height(), outerH = height();
    if (t < m_seg)
        SetVertScrollPosition(VertScrollPosition() + t - m_seg);
    else if (t >= outerH - m_seg - h)
        SetVertScrollPosition(VertScrollPosition() + t + h + m_seg - outerH);
    const int32_t l = thumb.Left(), w = thumb.Width(), outerW = width();
    if (l < m_seg)
        SetHorzScrollPosition(HorzScrollPosition() + l - m_seg);
    else if (l >= outerW - m_seg - w)
        SetHorzScrollPosition(HorzScrollPosition() + l + w + m_seg - outerW);
    if (OnScrollEnd)
        OnScrollEnd(this);
}

void TThumbList::ThumbMouseDown(TThumb& thumb)
{
    const int32_t index = thumb.Index();
    if (index < 0 || index >= Count() || &m_cells[size_t(index)] != &thumb || index == m_itemIndex)
        return;
    const int32_t old = m_itemIndex;
    ChangeSelection(index);
    if (OnChanged)
        OnChanged(this, old, m_itemIndex);
}

void TThumbList::RepaintThumb(const TThumb& thumb)
{
    viewport()->update(QRect(thumb.Left(), thumb.Top(), thumb.Width(), thumb.Height()));
}

void TThumbList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), ToQColor(m_color));
    const int32_t hpos = HorzScrollPosition(), vpos = VertScrollPosition();
    int32_t painted = 0;
    ForEachCellIn(event->rect().translated(hpos, vpos), [&](TThumb& thumb) {
        thumb.Paint(painter, thumb.m_x - hpos, thumb.m_y - vpos);
        ++painted;
    });
    m_lastPainted = painted;
}

void TThumbList::EnforceMinimumClient()
{
    const int32_t minW = m_thumbWidth + 2 * m_seg, minH = m_thumbHeight + 2 * m_seg;
    const int32_t growW = std::max(0, minW - ClientWidth()), growH = std::max(0, minH - ClientHeight());
    if (growW > 0 || growH > 0)
        resize(width() + growW, height() + growH);
}

bool TThumbList::event(QEvent* event)
{
    if (event->type() != QEvent::Resize)
        return QAbstractScrollArea::event(event);
    // Our own resize lays the client area out first; only then can we widen it back.
    m_inOuterResize = true;
    const bool result = QAbstractScrollArea::event(event);
    m_inOuterResize = false;
    EnforceMinimumClient();
    return result;
}

void TThumbList::resizeEvent(QResizeEvent*)
{
    // The client area changed (our own size, or a scroll bar came or went).
    if (!m_inOuterResize)
        EnforceMinimumClient();
    if (ClientWidth() > m_thumbWidth + 2 * m_seg && ClientHeight() > m_thumbHeight + 2 * m_seg)
        Arrange(0);
    UpdateScrollRanges();
}

void TThumbList::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TThumbList::SetHover(TThumb* thumb)
{
    if (thumb != m_hover) {
        if (m_hover)
            m_hover->m_mouseInside = false;
        m_hover = thumb;
        if (m_hover)
            m_hover->m_mouseInside = true;
    }
    // A hand over a cell; during a drag the sign that nothing here takes a drop.
    const Qt::CursorShape shape = m_dragging ? Qt::ForbiddenCursor : m_hover ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (shape != viewport()->cursor().shape())
        viewport()->setCursor(shape);
}

TThumb* TThumbList::CapturePress(QMouseEvent* event)
{
    // The cell that took the first press keeps the mouse until every button is up.
    event->accept();
    TThumb* thumb = m_capture ? m_capture : ThumbAt(event->position().toPoint());
    if (thumb)
        m_capture = thumb;
    return thumb;
}

void TThumbList::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    TThumb* thumb = CapturePress(event);
    if (!thumb)
        return;
    ThumbMouseDown(*thumb); // any button selects
    if (event->button() == Qt::LeftButton) {
        m_clickArmed = true;
        m_leftPressed = true;
        m_dragging = false;
        thumb->m_pressX = uint16_t(pos.x() - thumb->Left());
        thumb->m_pressY = uint16_t(pos.y() - thumb->Top());
    }
}

void TThumbList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: a press without a click of its own.
    TThumb* thumb = CapturePress(event);
    if (!thumb)
        return;
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        if (OnThumbDblClick)
            OnThumbDblClick(this);
    }
    ThumbMouseDown(*thumb);
}

void TThumbList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    event->accept();
    TThumb* thumb = m_capture;
    if (thumb && m_leftPressed && (event->buttons() & Qt::LeftButton) && thumb->Selected() && !m_dragging) {
        const int dx = pos.x() - thumb->Left() - thumb->m_pressX;
        const int dy = pos.y() - thumb->Top() - thumb->m_pressY;
        if (std::abs(dx) > 5 || std::abs(dy) > 5) {
            // A drag that nothing in the player accepts: it shows as such and ends with
            // the release.
            m_dragging = true;
        }
    }
    SetHover(ThumbAt(pos));
}

void TThumbList::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    TThumb* thumb = m_capture;
    if (event->button() == Qt::LeftButton) {
        const bool dragged = m_dragging;
        m_dragging = false;
        const QPoint pos = event->position().toPoint();
        const bool click = thumb && m_clickArmed && !dragged &&
                           QRect(thumb->Left(), thumb->Top(), thumb->Width(), thumb->Height()).contains(pos);
        m_clickArmed = false;
        m_leftPressed = false;
        if (click && OnThumbClick)
            OnThumbClick(this);
    }
    if (event->buttons() == Qt::NoButton)
        m_capture = nullptr;
    SetHover(ThumbAt(event->position().toPoint()));
}

void TThumbList::wheelEvent(QWheelEvent* event)
{
    // The panel scrolls the list by whole cells; the list itself does not.
    event->ignore();
}

void TThumbList::keyPressEvent(QKeyEvent* event)
{
    // Page keys belong to the main window's commands, not to scrolling.
    event->ignore();
}

bool TThumbList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        SetHover(nullptr);
        break;
    case QEvent::ToolTip: {
        // The caption ("Cover Page", "Page 7") shows as the cell's tooltip.
        auto* help = static_cast<QHelpEvent*>(event);
        if (TThumb* thumb = ThumbAt(help->pos()); thumb && !thumb->Caption().isEmpty())
            QToolTip::showText(help->globalPos(), thumb->Caption(), viewport(),
                               QRect(thumb->Left(), thumb->Top(), thumb->Width(), thumb->Height()));
        else
            QToolTip::hideText();
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TThumbList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalScrollBar() || watched == horizontalScrollBar()) {
        if (event->type() == QEvent::Wheel) {
            // Over the scroll bars too the wheel is the panel's.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The user has finished with the scroll bar: its own handling first.
            watched->event(event);
            if (OnScrollEnd)
                OnScrollEnd(this);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
