#pragma once
#include <QLabel>
#include <QTimer>

#include "ASButton.h"
#include "Bitmap.h"
#include "NormalThumbList.h"
#include "PanelHost.h"
#include "uMagneticForm.h"

// Placeholder control panel: the controls and handlers the main window uses.
class TdlgPhotoIndex : public TMagneticForm {
    Q_OBJECT
public:
    TdlgPhotoIndex(TPanelHost& host, QWidget* parent);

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
    // WM_THUMBNAILREADY: appends a cell with its own copy of the bitmap.
    void WMThumbnailReady(int index, const TBitmap& bitmap);
    void ThumbListChanged(QObject* sender, int OldIndex, int NewIndex);

private:
    TPanelHost& m_host;
};
