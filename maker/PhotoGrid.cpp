#include "PhotoGrid.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

namespace {
constexpr int AutoScrollMs = 25;
}

TPhotoGrid::TPhotoGrid(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true); // 2,000 photos lay out at once
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setWordWrap(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel); // smooth, and what auto-scroll counts in
    // Qt's own scrolling during a drag never starts (ours below: a wider edge, speed by
    // depth); the view still follows the current photo.
    setAutoScrollMargin(0);
    m_autoScroll.setInterval(AutoScrollMs);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] {
        if (!AutoScrollStep())
            m_autoScroll.stop();
    });
}

void TPhotoGrid::initViewItemOption(QStyleOptionViewItem* option) const
{
    QListView::initViewItemOption(option);
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    option->decorationAlignment = Qt::AlignHCenter;
}

int TPhotoGrid::Columns() const { return std::max(1, viewport()->width() / std::max(1, gridSize().width())); }

bool TPhotoGrid::AutoScrollStep()
{
    if (!m_dragData)
        return false;
    const int height = viewport()->height();
    const int fromTop = m_dragPos.y(), fromBottom = height - 1 - m_dragPos.y();
    // Deeper into the zone, faster: from 2 pixels a step at its inner edge to 50 at the
    // very edge, about a grid row every 80 ms there.
    int delta = 0;
    if (fromTop < EdgeZone && fromTop <= fromBottom)
        delta = -(2 + EdgeZone - std::max(0, fromTop));
    else if (fromBottom < EdgeZone)
        delta = 2 + EdgeZone - std::max(0, fromBottom);
    return ScrollDuringDrag(delta);
}

bool TPhotoGrid::ScrollDuringDrag(int delta)
{
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + delta);
    if (bar->value() == before)
        return false;
    QDragMoveEvent again(m_dragPos, m_dragActions, m_dragData, m_dragButtons, m_dragModifiers);
    QListView::dragMoveEvent(&again);
    return true;
}

bool TPhotoGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's drag loop swallows the wheel; while our own drag is over the grid, it scrolls
    // the grid as it would without a drag.
    if (event->type() == QEvent::Wheel && m_dragData) {
        const int angle = static_cast<QWheelEvent*>(event)->angleDelta().y(); // 120 a notch
        ScrollDuringDrag(-angle * verticalScrollBar()->singleStep() * QApplication::wheelScrollLines() / 120);
        return true;
    }
    return QListView::eventFilter(watched, event);
}

void TPhotoGrid::FollowDrag(const QDragMoveEvent& event)
{
    m_dragPos = event.position().toPoint();
    m_dragData = event.mimeData();
    m_dragActions = event.possibleActions();
    m_dragButtons = event.buttons();
    m_dragModifiers = event.modifiers();
    const bool inZone = m_dragPos.y() < EdgeZone || m_dragPos.y() >= viewport()->height() - EdgeZone;
    if (inZone && !m_autoScroll.isActive())
        m_autoScroll.start();
    else if (!inZone)
        m_autoScroll.stop();
}

void TPhotoGrid::EndDrag()
{
    m_autoScroll.stop();
    m_dragData = nullptr;
    qApp->removeEventFilter(this);
}

void TPhotoGrid::dragEnterEvent(QDragEnterEvent* event)
{
    QListView::dragEnterEvent(event);
    FollowDrag(*event);
    // Installed once the drag runs, so it comes before the drag loop's own filter.
    qApp->installEventFilter(this);
}

void TPhotoGrid::dragMoveEvent(QDragMoveEvent* event)
{
    QListView::dragMoveEvent(event);
    FollowDrag(*event);
}

void TPhotoGrid::dragLeaveEvent(QDragLeaveEvent* event)
{
    EndDrag();
    QListView::dragLeaveEvent(event);
}

void TPhotoGrid::dropEvent(QDropEvent* event)
{
    EndDrag();
    QListView::dropEvent(event);
}
