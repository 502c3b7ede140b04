#pragma once
#include <QTimer>
#include <QWidget>
#include <memory>

#include "Bitmap.h"
#include "Canvas.h"

class TEffect;

// A small looping animation of one transition between two pictures, drawn frame by
// frame by the player's own engine, from the engine's own generator, on a canvas of
// this widget's size.
class TTransitionPreview : public QWidget {
    Q_OBJECT
public:
    explicit TTransitionPreview(QWidget* parent = nullptr);
    // One of another size (the larger preview).
    explicit TTransitionPreview(QSize size, QWidget* parent = nullptr);
    ~TTransitionPreview() override;

    // Null pictures show grey and white panels instead.
    void SetPictures(const QImage& from, const QImage& to);
    // 0 shows the outgoing picture only.
    void SetTransition(uint8_t id);
    QSize sizeHint() const override { return m_size; }

    static constexpr int PreviewWidth = 240, PreviewHeight = 160;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Tick();
    TBitmap Letterboxed(const QImage& image, QColor fill) const;

    QSize m_size;
    TBitmap m_from, m_to;
    uint8_t m_id = 0;
    int m_frame = 0; // 0..24 animate, then a pause on the finished picture
    TCanvas m_canvas{m_size.width(), m_size.height()};
    std::unique_ptr<TEffect> m_effect;
    QTimer m_timer;
};
