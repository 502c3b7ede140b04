/*
 * Plays one transition in a loop on a fixed-size canvas. SetPictures letterboxes both pictures and
 * starts over, and SetTransition picks the effect and starts or stops the timer. Each timer Tick
 * resets the canvas to the outgoing picture at frame 0, renders the next step, then holds through
 * the pause. paintEvent copies the canvas under its lock.
 */
#include "TransitionPreview.h"

#include <QPainter>

#include "QtBitmap.h"
#include "ShowRules.h"
#include "uEffect.h"

namespace {
// The player's frames of a transition, then a rest.
constexpr int Frames = 100 / ProgressStep, PauseFrames = 15;
}

TTransitionPreview::TTransitionPreview(QWidget* parent) : TTransitionPreview(QSize(PreviewWidth, PreviewHeight), parent) {}

TTransitionPreview::TTransitionPreview(QSize size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(m_size);
    m_canvas.Image().SetSize(m_size.width(), m_size.height());
    // The effect draws into m_canvas, so the canvas is sized before the effect is made with the
    // same size.
    m_effect = std::make_unique<TEffect>(m_canvas, m_size.width(), m_size.height());
    m_timer.setInterval(TransitionFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &TTransitionPreview::Tick);
    // Starts with the grey and white panels showing.
    SetPictures({}, {});
}

TTransitionPreview::~TTransitionPreview() = default;

TBitmap TTransitionPreview::Letterboxed(const QImage& image, QColor fill) const
{
    QImage out(m_size, QImage::Format_RGB32);
    // A null image gives a panel of the fill colour; a real one gets black bars.
    out.fill(image.isNull() ? fill : Qt::black);
    if (!image.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = image.size().scaled(out.size(), Qt::KeepAspectRatio);
        // Centred after fitting: a 100 x 200 image in 240 x 160 becomes 80 x 160, drawn at x = 80.
        p.drawImage(QRect(QPoint((m_size.width() - size.width()) / 2, (m_size.height() - size.height()) / 2), size),
                    image);
    }
    return FromQImage(out);
}

void TTransitionPreview::SetPictures(const QImage& from, const QImage& to)
{
    m_from = Letterboxed(from, QColor(0x60, 0x60, 0x60));
    m_to = Letterboxed(to, QColor(0xf0, 0xf0, 0xf0));
    // The effect keeps a pointer to m_to, the member, so later calls only need to replace m_to's
    // contents.
    m_effect->SetPicture(&m_to);
    m_frame = 0;
    Tick();
}

void TTransitionPreview::SetTransition(uint8_t id)
{
    m_id = id;
    m_frame = 0;
    if (id == 0)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
    Tick();
}

void TTransitionPreview::Tick()
{
    {
        TCanvasLock lock(m_canvas);
        // Every loop starts from the outgoing picture; later frames build on what the effect left
        // on the canvas.
        if (m_frame == 0)
            m_canvas.Image() = m_from;
    }
    // Progress rises by ProgressStep per frame; frames from Frames up to the pause's end render
    // nothing, so the finished picture stays.
    if (m_id != 0 && m_frame < Frames) {
        m_effect->EffectType = m_id;
        m_effect->RenderFrameAt((m_frame + 1) * ProgressStep);
    }
    m_frame = (m_frame + 1) % (Frames + PauseFrames);
    update();
}

void TTransitionPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvasLock lock(m_canvas);
    p.drawImage(0, 0, ToQImage(m_canvas.Image()));
}

void TTransitionPreview::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    emit Clicked();
}
