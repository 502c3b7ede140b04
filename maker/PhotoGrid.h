#pragma once
#include <QListView>
#include <QPointer>
#include <QTimer>

#include <QMimeData>

// The grid of photos: a wrapping list with the thumbnail above its name. It is a list
// view rather than Qt's icon mode because icon mode answers a drag inside the view by
// moving the icon on the screen; here every drop reaches the model as a reordering.
//
// A drag held near the top or bottom edge scrolls the grid, faster the nearer the
// edge, so a photo can be taken to any place however long the album; so does the wheel
// during a drag that started in this window.
class TPhotoGrid : public QListView {
    Q_OBJECT
public:
    explicit TPhotoGrid(QWidget* parent = nullptr);

    // How far from the top or bottom edge of the visible part a held drag scrolls.
    static constexpr int EdgeZone = 48;
    // One step of that scrolling, run by a timer while a drag is in the edge zone:
    // whether the grid scrolled. The drop indicator follows what is now under the drag.
    bool AutoScrollStep();
    // Photos in one row of the grid (at least 1): what Ctrl+Up and Ctrl+Down move by.
    int Columns() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FollowDrag(const QDragMoveEvent& event);
    void EndDrag();
    // Scrolls by `delta` pixels under the held drag: whether the grid moved.
    bool ScrollDuringDrag(int delta);

    QTimer m_autoScroll;
    // The drag over the viewport, as its last move left it (the data is the drag's own,
    // alive while the drag is).
    QPoint m_dragPos;
    QPointer<const QMimeData> m_dragData;
    Qt::DropActions m_dragActions;
    Qt::MouseButtons m_dragButtons;
    Qt::KeyboardModifiers m_dragModifiers;
};
