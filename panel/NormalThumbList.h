#pragma once
#include <QAbstractScrollArea>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "Bitmap.h"
#include "Colors.h"
#include "Thumb.h"

enum TSortType {
    stTop = 0, // as many columns as fit across; the grid grows downwards
    stLeft = 1 // as many rows as fit down; the grid grows sideways
};

// A scrolling grid of equally sized thumbnail cells with one selected cell. A cell's
// position in the list is its index; cells are only ever appended. Only the cells in
// view are painted or hit-tested, through a coarse index of grid tiles, so the cost of
// painting and scrolling does not grow with the number of cells.
class TThumbList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TThumbList(QWidget* parent = nullptr);
    ~TThumbList() override;

    int32_t ThumbWidth() const { return m_thumbWidth; }
    void SetThumbWidth(int32_t width) { m_thumbWidth = width; }
    int32_t ThumbHeight() const { return m_thumbHeight; }
    void SetThumbHeight(int32_t height) { m_thumbHeight = height; }
    TSortType SortType() const { return m_sortType; }
    void SetSortType(TSortType sortType) { m_sortType = sortType; }
    int32_t Seg() const { return m_seg; }
    void SetSeg(int32_t seg);
    TColor FocusColor() const { return m_focusColor; }
    void SetFocusColor(TColor color);
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor color);
    // Kept; the cells show no hover highlight and the background is Color.
    TColor BKColor() const { return m_bkColor; }
    void SetBKColor(TColor color) { m_bkColor = color; }
    TColor ActiveColor() const { return m_activeColor; }
    void SetActiveColor(TColor color) { m_activeColor = color; }
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    // Thin flat scroll bars whose handle lights up under the pointer.
    void SetFlatScrollBars();

    int32_t Count() const { return int32_t(m_cells.size()); }
    TThumb& Thumb(int32_t index) { return m_cells[size_t(index)]; }
    const TThumb& Thumb(int32_t index) const { return m_cells[size_t(index)]; }
    int32_t ItemIndex() const { return m_itemIndex; }
    int32_t Selected() const { return m_itemIndex; }
    int32_t ColCount() const { return m_colCount; }
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    int32_t HorzScrollPosition() const;
    int32_t VertScrollPosition() const;
    // Sets a scroll position, kept within the range.
    void SetVertScrollPosition(int32_t position);
    void SetHorzScrollPosition(int32_t position);

    // Appends a cell of ThumbWidth x ThumbHeight in the list's colours and places it;
    // the caller gives it its picture and caption.
    TThumb& AddThumb();
    // Places the cells from index `from` to the last.
    void Arrange(int32_t from);
    // Selects cell `index` (ignored out of range; not remembered for cells yet to come)
    // and fires OnChanged when notify is set.
    void SelectIndex(int32_t index, bool notify);
    // The cell at a point of the visible client area, or null.
    TThumb* ThumbAt(QPoint point);

    std::function<void(QObject* sender, int32_t OldIndex, int32_t NewIndex)> OnChanged;
    std::function<void(QObject* sender)> OnThumbClick;
    std::function<void(QObject* sender)> OnThumbDblClick;
    std::function<void(QObject* sender)> OnScrollEnd;

    // For the cells.
    void RepaintThumb(const TThumb& thumb);

    // Cells painted by the last paint (to show that painting follows the view only).
    int32_t LastPaintedCount() const { return m_lastPainted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The cell a press goes to (the one holding the mouse, else the one under the
    // pointer), which then holds the mouse; null when there is none.
    TThumb* CapturePress(QMouseEvent* event);
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChangeSelection(int32_t index);
    void ThumbMouseDown(TThumb& thumb);
    void ComputeColCount();
    // Widens or heightens the list until one cell with its margins fits its client area.
    void EnforceMinimumClient();
    // A hidden list gets its resize only when shown; cells arriving before that must
    // still be laid out for its real client area, so it is laid out now.
    void SettlePendingResize();
    void UpdateScrollRanges();
    void SetHover(TThumb* thumb);
    void IndexCell(const TThumb& thumb);
    void UnindexCell(const TThumb& thumb);
    template <typename F> void ForEachCellIn(const QRect& contentRect, F&& f);

    int32_t m_thumbWidth = 90;
    int32_t m_thumbHeight = 90;
    TSortType m_sortType = stTop;
    int32_t m_seg = 5;
    TColor m_focusColor = 0xB8A3A3;
    TColor m_borderColor = clBlack;
    TColor m_bkColor = clBlack;
    TColor m_activeColor = clBlack;
    TColor m_color = 0xF0F0F0;

    std::deque<TThumb> m_cells; // stable addresses while appending
    int32_t m_itemIndex = -1;
    int32_t m_colCount = 0;
    int32_t m_extentRight = 0;
    int32_t m_extentBottom = 0;

    // Grid tiles of the whole grid -> the cells overlapping them.
    std::unordered_map<uint64_t, std::vector<int32_t>> m_tiles;

    TThumb* m_capture = nullptr; // the cell that had the press, until all buttons are up
    TThumb* m_hover = nullptr;
    bool m_leftPressed = false;
    bool m_dragging = false;
    bool m_clickArmed = false;
    bool m_inOuterResize = false;
    int32_t m_lastPainted = 0;
};
