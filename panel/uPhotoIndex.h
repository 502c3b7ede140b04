#pragma once
#include <QLabel>
#include <QTimer>

#include "ASButton.h"
#include "Bitmap.h"
#include "NormalThumbList.h"
#include "PanelHost.h"
#include "PictureBox.h"
#include "uMagneticForm.h"

// The panel's font: "MS Sans Serif" at a pixel size. Where that family is missing (every
// Linux machine) it is DejaVu Sans, so text has the same size on every machine.
QFont PanelFont(int pixelSize, bool bold = false);

// The floating control panel: a background picture with the page, slide-show, music,
// volume, thumbnail-view and close buttons, the album's title and description, the
// volume number and the thumbnail grid. It does almost nothing itself: every button
// becomes a command to the main window, which in turn sets the panel's state.
class TdlgPhotoIndex : public TMagneticForm {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 482;
    static constexpr int ExpandedHeight = 287;
    static constexpr int CollapsedHeight = 57;

    TdlgPhotoIndex(TPanelHost& host, QWidget* parent);

    TPictureBox* ImageFace;
    TASButton* btnSlideShow;
    TASButton* btnFirst;
    TASButton* btnPrevious;
    TASButton* btnNext;
    TASButton* btnLast;
    TASButton* btnSound;
    TASButton* btnClose;
    TASButton* btnIncVolume;
    TASButton* btnDecVolume;
    QLabel* LabelVolume;
    TASButton* btnPhotoIndex;
    QLabel* Label1;
    QLabel* Label2;
    TThumbList* ThumbList;
    QTimer* TimerHide;

    void SetClientHeight(int height);
    // WM_THUMBNAILREADY: appends a cell with its own scaled copy of the bitmap, which the
    // sender may reuse as soon as this returns. Cells come in photo order, so a cell's
    // index is its photo's index.
    void WMThumbnailReady(int index, const TBitmap& bitmap);

    void FormCreate();
    void FormShow();
    void PanelTitleMouseDown(Qt::MouseButton button, int x, int y);
    void PanelTitleMouseMove(int x, int y);
    void PanelTitleMouseUp(Qt::MouseButton button, int x, int y);
    void btnFirstClick(QObject* sender);
    void btnPreviousClick(QObject* sender);
    void btnNextClick(QObject* sender);
    void btnLastClick(QObject* sender);
    void btnSoundClick(QObject* sender);
    void btnSlideShowClick(QObject* sender);
    void btnIncVolumeClick(QObject* sender);
    void btnDecVolumeClick(QObject* sender);
    void btnPhotoIndexClick(QObject* sender);
    void btnCloseClick(QObject* sender);
    void ThumbListChanged(QObject* sender, int OldIndex, int NewIndex);
    void ThumbListScrollEnd(QObject* sender);
    // One wheel notch; globalPos is the pointer in screen coordinates.
    void FormMouseWheelDown(QPoint globalPos);
    void FormMouseWheelUp(QPoint globalPos);
    void TimerHideTimer();

    bool Dragging() const { return m_dragging; }
    // Sizes the labels to their text on one line: Label1 and LabelVolume grow to the
    // right, the right-aligned Label2 keeps its right edge.
    void AutoSizeLabels();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Presses that no control took (a disabled button's) drag the panel too.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool PointerOverThumbList(QPoint globalPos) const;
    void SendCommand(uint32_t command, uintptr_t argument);

    TPanelHost& m_host;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_wheelRemainder = 0;
};
