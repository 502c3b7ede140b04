#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "ShowSection.h"

class QPushButton;
class TMakerDocument;
class TMotionPhoto;

// Drawn over the large view of one photo: a custom motion's Start and End frames, which
// the mouse moves (by their inside) and sizes (by their corners). While dragged a frame
// is kept as the show will use it: inside the photo and in the screen's proportions
// (the motion's own rule); the drop is one undoable step of the document. Its Play
// button plays the photo's motion (auto or custom) in the view, drawn by the motion's
// own code at the timer's pace, until its end, Stop or another photo. The photo is
// assumed drawn as large as fits, centred, as the large view shows it. The document is
// the window's; the button and the prepared photo are the editor's.
class TMotionEditor : public QWidget {
    Q_OBJECT
public:
    // Lies over `view`, following its size.
    TMotionEditor(TMakerDocument* doc, QWidget* view);
    ~TMotionEditor() override;

    // The photo whose motion is shown (-1: none); its upright size in pixels.
    void SetPhoto(int row, QSize photoSize);
    // The screen the show is for: the frames take its proportions.
    void SetScreen(QSize screen);
    // Shows the document's motion of the photo again (after an edit, undo or redo).
    void Refresh();

    // Where the photo and the frames lie in the editor, for the tests' mouse.
    QRectF PhotoArea() const;
    enum TFrame { fStart, fEnd };
    QRectF FrameArea(TFrame frame) const;
    bool Playing() const { return m_timer.isActive(); }
    // The motion's frame at ms into it, at the size Play draws (what Play shows then).
    QImage PlayFrameAt(double ms);

public slots:
    void Play();
    void Stop();

signals:
    // A failure to prepare the photo for Play, in words for the user.
    void Failed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The photo's motion in the document, none for no photo.
    TPhotoMotion Motion() const;
    // A rectangle of the photo's pixels as the show takes it, in whole pixels.
    TShowRect Kept(const QRectF& photoPixels) const;
    QRectF Shown(const TShowRect& rect) const;  // as the motion shows it, in the photo's pixels
    QRectF ToView(const TShowRect& rect) const; // the same in the editor
    QPointF ToPhoto(QPointF at) const;
    // Prepares the photo and its plan for Play at the size the editor has; false when
    // it cannot be decoded (Failed is told).
    bool PreparePlay();
    void PlaceButton();

    TMakerDocument* m_doc;
    int m_row = -1;
    QSize m_photo;
    QSize m_screen{1920, 1080};
    QPushButton* m_play;
    // A drag under way: which frame, how (-1 moves it, 0..3 a corner), and from where.
    struct TDrag {
        TFrame Frame;
        int Corner;
        QPointF PressedAt; // in the photo's pixels
        TShowRect Before;
        bool Moved;
    };
    std::optional<TDrag> m_drag;
    TShowRect m_live[2]; // the frames while dragged
    // Play: the photo prepared for its plan, the time since it started.
    std::unique_ptr<TMotionPhoto> m_playing;
    QSize m_playSize;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QImage m_frame;
};
