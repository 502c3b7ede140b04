/*
 * An overlay on the large photo view that draws and edits a custom motion's Start and End frames,
 * and plays the photo's motion in place. Photo pixels and editor coordinates are converted by
 * PhotoArea, ToView and ToPhoto. Kept snaps any rectangle to what CustomMotionView will show. A
 * press seeds m_live and m_drag, moves update m_live, and a release writes one document step. Play
 * prepares a TMotionPhoto once, and the timer draws frames from it until the plan's span has
 * passed. Document change signals and the view's resizes call Refresh or Stop so the overlay never
 * shows stale state.
 */
#include "MotionEditor.h"

#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AlbumCreator.h"
#include "AlbumPhoto.h"
#include "JpegPicture.h"
#include "MakerDocument.h"
#include "MotionPhoto.h"
#include "MotionPlan.h"
#include "QtBitmap.h"
#include "Random.h"
#include "ShowRules.h"

namespace {

// One colour per frame, indexed by TFrame.
const QColor FrameColour[2] = {QColor(0x2e, 0xcc, 0x71), QColor(0xff, 0x8c, 0x1a)};
constexpr double GripPx = 7; // how near a corner the mouse takes it

QRectF Rect(const TViewRect& v) { return {v.X, v.Y, v.W, v.H}; }

} // namespace

TMotionEditor::TMotionEditor(TMakerDocument* doc, QWidget* view) : QWidget(view), m_doc(doc)
{
    m_play = new QPushButton(tr("Play Motion"), this);
    m_play->setToolTip(tr("Plays the selected photo's motion here."));
    m_play->setAccessibleName(tr("Play the photo's motion"));
    connect(m_play, &QPushButton::clicked, this, [this] { Playing() ? Stop() : Play(); });
    // About the display's pace; each frame is drawn for the time it is shown at.
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const double ms = double(m_clock.elapsed());
        if (!m_playing || ms > double(m_playing->Plan().SpanMs)) {
            Stop();
            return;
        }
        m_frame = PlayFrameAt(ms);
        update();
    });
    connect(m_doc, &TMakerDocument::PhotoShowChanged, this, &TMotionEditor::Refresh);
    connect(m_doc, &TMakerDocument::SettingsChanged, this, &TMotionEditor::Refresh);
    // The view's resize events reach eventFilter, which keeps the overlay covering it.
    view->installEventFilter(this);
    setGeometry(view->rect());
    Refresh();
}

TMotionEditor::~TMotionEditor() = default;

void TMotionEditor::SetPhoto(int row, QSize photoSize)
{
    // The same photo again keeps a running play; any other photo or size stops it. A drag always
    // ends.
    if (row != m_row || photoSize != m_photo)
        Stop();
    m_row = row;
    m_photo = photoSize;
    m_drag.reset();
    Refresh();
}

void TMotionEditor::SetScreen(QSize screen)
{
    // An empty size is ignored and the previous screen, at first 1920×1080, stays.
    if (!screen.isEmpty())
        m_screen = screen;
    Refresh();
}

void TMotionEditor::Refresh()
{
    // The document may have lost photos; a row past the end means no photo.
    if (m_row >= m_doc->Photos().size())
        m_row = -1;
    const bool moves = m_row >= 0 && !m_photo.isEmpty() && Motion().Kind != TMotionKind::None;
    if (!moves)
        Stop();
    m_play->setVisible(moves);
    PlaceButton();
    update();
}

TPhotoMotion TMotionEditor::Motion() const
{
    return m_row >= 0 && m_row < m_doc->Photos().size() ? m_doc->Photos()[m_row].Show.Motion : TPhotoMotion{};
}

QRectF TMotionEditor::PhotoArea() const
{
    if (m_photo.isEmpty())
        return {};
    // Fitted and centred: a 4000×3000 photo in an 800×800 editor gives 800×600 at y 100, so
    // ToView's scale is 0.2 and ToPhoto's 5.
    const QSizeF fitted = QSizeF(m_photo).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QRectF TMotionEditor::ToView(const TShowRect& rect) const
{
    const QRectF area = PhotoArea();
    const double scale = area.width() / m_photo.width();
    const QRectF shown = Shown(rect);
    return {area.x() + shown.x() * scale, area.y() + shown.y() * scale, shown.width() * scale, shown.height() * scale};
}

QRectF TMotionEditor::Shown(const TShowRect& rect) const
{
    return Rect(CustomMotionView(rect, m_photo.width(), m_photo.height(), m_screen.width(), m_screen.height()));
}

QPointF TMotionEditor::ToPhoto(QPointF at) const
{
    const QRectF area = PhotoArea();
    const double scale = m_photo.width() / area.width();
    return (at - area.topLeft()) * scale;
}

QRectF TMotionEditor::FrameArea(TFrame frame) const
{
    const TPhotoMotion motion = Motion();
    if (m_row < 0 || m_photo.isEmpty() || motion.Kind != TMotionKind::Custom)
        return {};
    return ToView(m_drag ? m_live[frame] : frame == fStart ? motion.From : motion.To);
}

TShowRect TMotionEditor::Kept(const QRectF& r) const
{
    const double pw = m_photo.width(), ph = m_photo.height();
    // Whole pixels inside the photo (its rectangles cannot lie past its edges), then as
    // the motion widens and places it; that again in whole pixels inside the photo.
    auto inside = [](double at, double size, double extent) {
        // Keeps a span of `size` starting inside [0, extent]; when it is as wide as the photo, it
        // starts at 0.
        return std::clamp(at, 0.0, std::max(0.0, extent - size));
    };
    const double w = std::min(r.width(), pw), h = std::min(r.height(), ph);
    const TShowRect whole{uint32_t(std::lround(inside(r.x(), w, pw))), uint32_t(std::lround(inside(r.y(), h, ph))),
                          uint32_t(std::max(1L, std::lround(w))), uint32_t(std::max(1L, std::lround(h)))};
    const TViewRect v = CustomMotionView(whole, m_photo.width(), m_photo.height(), m_screen.width(), m_screen.height());
    TShowRect kept;
    // Rounding after CustomMotionView could step past the photo, so X and Y stay within it and W
    // and H stay within what is left. Each keeps at least one pixel.
    kept.X = uint32_t(std::clamp(std::lround(v.X), 0L, long(pw) - 1));
    kept.Y = uint32_t(std::clamp(std::lround(v.Y), 0L, long(ph) - 1));
    kept.W = uint32_t(std::clamp(std::lround(v.W), 1L, long(pw) - long(kept.X)));
    kept.H = uint32_t(std::clamp(std::lround(v.H), 1L, long(ph) - long(kept.Y)));
    return kept;
}

void TMotionEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // While playing, only the frame is drawn, centred on black, and no frames or handles.
    if (Playing() && !m_frame.isNull()) {
        const QRect at(QPoint((width() - m_frame.width()) / 2, (height() - m_frame.height()) / 2), m_frame.size());
        p.fillRect(rect(), Qt::black);
        p.drawImage(at, m_frame);
        return;
    }
    // No custom motion, photo or row gives an empty Start area: nothing to draw.
    if (FrameArea(fStart).isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    for (const TFrame frame : {fStart, fEnd}) {
        const QRectF r = FrameArea(frame);
        const QColor colour = FrameColour[frame];
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setBrush(colour);
        // A frame wider than the photo shows bars beside it; it is held within the photo.
        const QRectF held = r.intersected(PhotoArea());
        // Handles are 8×8 squares centred on the corners of the part inside the photo, where
        // mousePressEvent looks for them.
        for (const QPointF c : {held.topLeft(), held.topRight(), held.bottomRight(), held.bottomLeft()})
            p.drawRect(QRectF(c - QPointF(4, 4), QSizeF(8, 8)));
        const QString label = frame == fStart ? tr("Start") : tr("End");
        // Start's name above it, End's below it, clear of the other's corners; inside
        // where the view has no room.
        const QRectF text = p.fontMetrics().boundingRect(label).adjusted(-4, -2, 4, 2);
        QPointF at = frame == fStart ? held.topLeft() - QPointF(0, text.height()) : held.bottomLeft();
        // Moved inside the frame when the label would fall above or below the editor.
        if (at.y() < 0 || at.y() + text.height() > height())
            at = frame == fStart ? held.topLeft() + QPointF(6, 6) : held.bottomLeft() + QPointF(6, -6 - text.height());
        const QRectF box(at, text.size());
        p.fillRect(box, colour);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, label);
    }
}

void TMotionEditor::mousePressEvent(QMouseEvent* event)
{
    // Presses that are not taken are ignored so the view beneath gets them.
    if (Playing() || FrameArea(fStart).isEmpty() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    const TPhotoMotion motion = Motion();
    // End is drawn over Start: it is taken first.
    for (const TFrame frame : {fEnd, fStart}) {
        const QRectF r = FrameArea(frame).intersected(PhotoArea());
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        // -2 means not hit, -1 the inside, 0..3 a corner in the order listed. Where corners lie
        // within GripPx of each other, the last one listed wins.
        int corner = -2;
        for (int c = 0; c < 4; ++c)
            if (std::abs(at.x() - corners[c].x()) <= GripPx && std::abs(at.y() - corners[c].y()) <= GripPx)
                corner = c;
        if (corner == -2 && r.contains(at))
            corner = -1;
        if (corner == -2)
            continue;
        // Both live frames start as shown, not as stored, so moving one frame also settles the
        // other in its shown form.
        m_live[fStart] = Kept(Shown(motion.From));
        m_live[fEnd] = Kept(Shown(motion.To));
        m_drag = TDrag{frame, corner, ToPhoto(at), m_live[frame], false};
        return;
    }
    event->ignore();
}

void TMotionEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag)
        return;
    const double pw = m_photo.width(), ph = m_photo.height();
    const double aspect = double(m_screen.width()) / m_screen.height();
    const QPointF at = ToPhoto(event->position());
    const TShowRect b = m_drag->Before;
    QRectF r(b.X, b.Y, b.W, b.H);
    if (m_drag->Corner < 0) {
        // A move is not limited here; Kept clamps the moved frame back inside the photo.
        r.translate(at - m_drag->PressedAt);
    } else {
        // The corner across from the one held stays; the frame keeps the screen's
        // proportions and room inside the photo, and a tenth of the photo at least.
        const bool right = m_drag->Corner == 1 || m_drag->Corner == 2;
        const bool below = m_drag->Corner >= 2;
        const QPointF anchor(right ? r.left() : r.right(), below ? r.top() : r.bottom());
        const QPointF held(std::clamp(at.x(), 0.0, pw), std::clamp(at.y(), 0.0, ph));
        const double roomX = right ? pw - anchor.x() : anchor.x(), roomY = below ? ph - anchor.y() : anchor.y();
        // Held past the corner across, the frame is as small as it goes.
        double w = std::max(right ? held.x() - anchor.x() : anchor.x() - held.x(),
                            (below ? held.y() - anchor.y() : anchor.y() - held.y()) * aspect);
        w = std::min({w, roomX, roomY * aspect});
        // For a 4000×3000 photo on a 1920×1080 screen, the least width is min(4000, 5333)/10 = 400
        // pixels.
        w = std::max(w, std::min(pw, ph * aspect) / 10);
        const double h = w / aspect;
        r = QRectF(right ? anchor.x() : anchor.x() - w, below ? anchor.y() : anchor.y() - h, w, h);
    }
    m_live[m_drag->Frame] = Kept(r);
    m_drag->Moved = true;
    update();
}

void TMotionEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag || event->button() != Qt::LeftButton)
        return;
    const bool moved = m_drag->Moved;
    // Ended before the document changes, so FrameArea draws from the document again once the new
    // rects arrive.
    m_drag.reset();
    const TPhotoMotion motion = Motion();
    // A click alone changes nothing, even where the frames are not kept as shown yet.
    if (moved && (m_live[fStart] != motion.From || m_live[fEnd] != motion.To))
        m_doc->SetPhotoMotionRects(m_row, m_live[fStart], m_live[fEnd]);
    update();
}

bool TMotionEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        Stop(); // Play drew at the old size
        setGeometry(parentWidget()->rect());
        PlaceButton();
    }
    // The view's events are only watched; the base class decides whether they are filtered.
    return QWidget::eventFilter(watched, event);
}

void TMotionEditor::PlaceButton()
{
    m_play->adjustSize();
    m_play->move(width() - m_play->width() - 6, 6);
}

bool TMotionEditor::PreparePlay()
{
    if (m_row < 0 || m_photo.isEmpty())
        return false;
    // Only called with a valid row, as Refresh and the callers keep m_row inside the photo list.
    const TMakerPhoto& photo = m_doc->Photos()[m_row];
    // The screen's proportions, as large as fits the view.
    m_playSize = m_screen.scaled(size(), Qt::KeepAspectRatio);
    if (m_playSize.isEmpty())
        return false;
    try {
        QFile file(photo.Path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        // Upright and as a JPEG, as the album will hold it.
        const std::vector<uint8_t> converted = AlbumPhotoBytes(data, size_t(bytes.size()),
                                                               "photo " + DisplayName(photo).toStdString(),
                                                               TPhotoSize{}, MaxPhotoPixels);
        // When the conversion returns nothing, the file's own bytes are decoded.
        const TJpegPicture picture = converted.empty() ? TJpegPicture(data, size_t(bytes.size()))
                                                       : TJpegPicture(converted.data(), converted.size());
        // The photo's time in the show, with the transitions it moves through.
        TShowSection alone;
        alone.Photos.push_back(photo.Show);
        const int64_t span = PhotoShownTime(&alone, m_doc->Settings().IntervalMs, 0);
        // Seeded by the row, so the same photo always plays the same auto motion.
        TRandom rng{uint32_t(m_row)}; // auto motion: one of its possible draws
        const TMotionPlan plan = BuildMotionPlan(photo.Show.Motion, picture.Width(), picture.Height(),
                                                 m_playSize.width(), m_playSize.height(), span, 0, rng);
        m_playing = std::make_unique<TMotionPhoto>(picture, plan, m_playSize.width(), m_playSize.height());
    } catch (const std::exception& e) {
        m_playing.reset();
        emit Failed(tr("The motion cannot be played: %1").arg(QString::fromStdString(e.what())));
        return false;
    }
    return true;
}

QImage TMotionEditor::PlayFrameAt(double ms)
{
    // Prepares on first use, so tests can call this without Play; empty when preparing fails.
    if (!m_playing && !PreparePlay())
        return {};
    TBitmap screen;
    m_playing->DrawAt(ms, screen);
    // copy() gives the image its own pixels, apart from the local bitmap.
    return ToQImage(screen).copy();
}

void TMotionEditor::Play()
{
    // Any earlier play is ended and its prepared photo dropped, so the photo is read again at the
    // current size.
    Stop();
    if (Motion().Kind == TMotionKind::None || !PreparePlay())
        return;
    // The first frame is ready before the clock starts, so painting never waits for the timer's
    // first tick.
    m_frame = PlayFrameAt(0);
    m_clock.start();
    m_timer.start();
    m_play->setText(tr("Stop Motion"));
    // Kept above the frame the editor draws, so it can still be clicked to stop.
    m_play->raise();
    update();
}

void TMotionEditor::Stop()
{
    m_timer.stop();
    m_playing.reset();
    m_frame = QImage();
    m_play->setText(tr("Play Motion"));
    update();
}
