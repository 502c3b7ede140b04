#include "uPhotoIndex.h"

#include "Messages.h"

TdlgPhotoIndex::TdlgPhotoIndex(TPanelHost& host, QWidget* parent) : TMagneticForm(parent), m_host(host)
{
    btnSlideShow = new TASButton(this);
    btnFirst = new TASButton(this);
    btnPrevious = new TASButton(this);
    btnNext = new TASButton(this);
    btnLast = new TASButton(this);
    btnSound = new TASButton(this);
    btnSound->SetChecked(true);
    btnClose = new TASButton(this);
    btnIncVolume = new TASButton(this);
    btnDecVolume = new TASButton(this);
    LabelVolume = new QLabel(QStringLiteral("10"), this);
    btnPhotoIndex = new TASButton(this);
    Label1 = new QLabel(QStringLiteral("Title"), this);
    Label2 = new QLabel(QStringLiteral("Desc"), this);
    ThumbList = new TThumbList(this);
    ThumbList->OnChanged = [this](QObject* s, int o, int n) { ThumbListChanged(s, o, n); };
    TimerHide = new QTimer(this);
    TimerHide->setInterval(5000);
    setGeometry(0, 0, 482, 57);
    hide();
}

void TdlgPhotoIndex::SetClientHeight(int height) { resize(width(), height); }

void TdlgPhotoIndex::WMThumbnailReady(int index, const TBitmap& bitmap)
{
    ThumbList->AddThumb(bitmap, index == 0 ? QStringLiteral("Cover Page") : QStringLiteral("Page %1").arg(index));
}

void TdlgPhotoIndex::ThumbListChanged(QObject*, int OldIndex, int NewIndex)
{
    if (OldIndex != NewIndex)
        m_host.SendToMain(WM_GOTOPHOTO, uintptr_t(NewIndex), 0);
}
