#pragma once
#include <QLabel>
#include <QTimer>
#include <array>

#include "ASButton.h"
#include "Bitmap.h"
#include "NormalThumbList.h"
#include "PanelHost.h"
#include "PanelState.h"
#include "PictureBox.h"
#include "uMagneticForm.h"

// The panel's font: "MS Sans Serif" at a pixel size. Where that family is missing (every
// Linux machine) it is DejaVu Sans, so text has the same size on every machine.
QFont PanelFont(int pixelSize, bool bold = false);

// The floating control panel: a background picture with the page, slide-show, music,
// volume, thumbnail-view and close buttons, the album's title and description, the
// volume number and the thumbnail grid. Its controls are its own: every button becomes
// a command to the main window, which in turn tells the panel what to show through the
// Show... calls below; nothing the main window shows comes back as a command.
class TdlgPhotoIndex : public TMagneticForm {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 482;
    static constexpr int ExpandedHeight = 287;
    static constexpr int CollapsedHeight = 57;

    TdlgPhotoIndex(TPanelHost& host, QWidget* parent);

    // WM_THUMBNAILREADY: appends a cell with its own scaled copy of the bitmap, which the
    // sender may reuse as soon as this returns. Cells come in photo order, so a cell's
    // index is its photo's index.
    void WMThumbnailReady(int index, const TBitmap& bitmap);

    // The slide-show button is checked while the slide show runs.
    void ShowSlideShow(bool on);
    // The music button is checked while the music plays.
    void ShowMusic(bool on);
    // The volume number, 0 to 15, in decimal.
    void ShowVolume(int volume);
    // An album without music: the music button is unchecked, and it, the volume buttons
    // and the volume number go.
    void HideMusicControls();
    // The album is at photo `index` of `count`: the page buttons that lead somewhere are
    // enabled, and the photo's thumbnail is selected without a WM_GOTOPHOTO coming back.
    // While that thumbnail has not arrived, the selection stays as it is.
    void ShowPhoto(int32_t index, int32_t count);
    // F5: inverts the thumbnail-view button, as its click would, without the command.
    void ToggleThumbView();
    // Expands the panel to show the thumbnails while the thumbnail-view button is
    // checked, kept on the screen by the snapping rule; else collapses it to its strip.
    void FitThumbView();
    // The panel hides itself (through the main window's click handler) five seconds
    // from now, unless the countdown starts again or stops first.
    void StartHideTimer();
    void StopHideTimer();

    TPanelState State() const;
    bool Dragging() const { return m_dragging; }
    // A test that waits for the countdown sets its own interval and precision.
    QTimer& HideTimerForTest() { return *TimerHide; }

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
    void SetClientHeight(int height);
    std::array<QWidget*, 4> MusicControls() const;
    // Sizes the labels to their text on one line: Label1 and LabelVolume grow to the
    // right, the right-aligned Label2 keeps its right edge. The title and description
    // share the strip between them, elided where they must be (with the whole text in
    // a tooltip), so they never overlap nor leave the panel.
    void AutoSizeLabels();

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

    bool PointerOverThumbList(QPoint globalPos) const;
    void SendCommand(uint32_t command, uintptr_t argument);

    TPanelHost& m_host;
    // The controls, children of the panel and released with it.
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

    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_wheelRemainder = 0;
    QString m_title, m_description; // whole, as the album has them
};
