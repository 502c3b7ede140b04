#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "SlideTimeline.h"

class IMediaDevice;
class TShowPainter;

// The show of a saved album played in a window of the maker, as the player shows it:
// photos, their motion and captions, the transitions, and the album's music through the
// player's own music device. Each frame is the show at the time since Start, drawn by the
// one painter of any instant (what `quillane-album frame --at` writes for the same album,
// size and seed); a QTimer paces it. It ends at the show's end (the last frame stays),
// or when closed: Esc, the close button. Owns its painter, its music device and the
// temporary album it plays, if handed one.
class TShowPreview : public QDialog {
    Q_OBJECT
public:
    // The album at `path` on a screen of `size` with the random orders, transitions and
    // motions seeded by `seed`; music from `musicPath` (empty: none). Throws
    // std::exception with a message for the user when the album cannot be read.
    TShowPreview(const QString& path, QSize size, uint32_t seed, const QString& musicPath, QWidget* parent = nullptr);
    ~TShowPreview() override;

    // The folder the album lies in, removed with the preview.
    void Keep(std::unique_ptr<QTemporaryDir> folder) { m_folder = std::move(folder); }
    // Plays from the start, music and all.
    void Start();
    bool Playing() const { return m_timer.isActive(); }
    int64_t DurationMs() const { return m_timeline.DurationMs; }
    // The show at ms after its first photo is shown.
    QImage FrameAt(double ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void done(int result) override;

private:
    void Stop();

    TTimeline m_timeline;
    std::unique_ptr<TShowPainter> m_painter; // draws from m_timeline
    QString m_musicPath;
    std::unique_ptr<IMediaDevice> m_music;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QImage m_frame;
    std::unique_ptr<QTemporaryDir> m_folder; // last: the album outlives what reads it
};
