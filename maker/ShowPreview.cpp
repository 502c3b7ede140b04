#include "ShowPreview.h"

#include <QPainter>

#include "AlbumFile.h"
#include "MediaDevice.h"
#include "QtBitmap.h"
#include "ShowPainter.h"
#include "ShowRules.h"
#include "VideoExport.h"

TShowPreview::TShowPreview(const QString& path, QSize size, uint32_t seed, const QString& musicPath, QWidget* parent)
    : QDialog(parent), m_musicPath(musicPath)
{
    {
        const TAlbumFile file(path.toStdString());
        std::vector<std::pair<int32_t, int32_t>> sizes;
        const TAlbumContents album = ReadVideoAlbum(file, sizes);
        // Transitions step at their own 40 ms whatever the pace of the frames.
        m_timeline = BuildTimeline(album.Header, album.Header.PhotoCount, size.width(), size.height(),
                                   1000 / TransitionFrameMs, seed, album.Show ? &*album.Show : nullptr);
    }
    m_painter = std::make_unique<TShowPainter>(path.toStdString(), m_timeline);
    setWindowTitle(tr("Preview of the show (Esc ends it)"));
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // About the display's pace; each frame is drawn for the time it is shown at.
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const double ms = double(m_clock.elapsed());
        if (ms >= double(m_timeline.DurationMs)) {
            Stop(); // the last frame stays
            return;
        }
        m_frame = FrameAt(ms);
        update();
    });
}

TShowPreview::~TShowPreview()
{
    Stop();
}

QImage TShowPreview::FrameAt(double ms)
{
    TBitmap screen;
    m_painter->DrawAt(ms, screen);
    return ToQImage(screen).copy();
}

void TShowPreview::Start()
{
    Stop();
    m_frame = FrameAt(0);
    if (!m_musicPath.isEmpty()) {
        if (!m_music)
            m_music = CreateSdlMediaDevice();
        // Without a sound device the show goes on silent, as the player's does.
        if (!m_music->Open(m_musicPath.toStdString(), std::make_shared<TNotifySink>()) || !m_music->Play())
            m_music->Close();
    }
    m_clock.start();
    m_timer.start();
    update();
}

void TShowPreview::Stop()
{
    m_timer.stop();
    if (m_music)
        m_music->Close();
}

void TShowPreview::done(int result)
{
    Stop();
    QDialog::done(result);
}

void TShowPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_frame.isNull())
        p.drawImage(QPoint((width() - m_frame.width()) / 2, (height() - m_frame.height()) / 2), m_frame);
}
