#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

// A JPEG picture as a panel button or the panel background holds it: decoded once, when it is
// loaded, and drawn at its natural size. An empty picture has no pixels and draws
// nothing.
class TPanelPicture {
public:
    TPanelPicture() = default;

    bool Empty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage& Image() const { return m_image; }

    // Decodes JPEG data with libjpeg; throws EJpegError (the decoder's message) for data
    // that is not a JPEG, leaving the picture as it was.
    void LoadFromData(const QByteArray& jpeg);
    // A file or a Qt resource path (":/panel/…"); throws std::runtime_error naming the
    // file when it cannot be read.
    void LoadFromFile(const QString& fileName);
    // Takes already decoded pixels (drawn by our own code, or in tests).
    void SetImage(const QImage& image);
    void Assign(const TPanelPicture& source) { m_image = source.m_image; }
    void Clear() { m_image = QImage(); }

    // Draws at (x, y) at the natural size, opaque; whatever lies outside the painter's
    // clip is cut off.
    void Draw(QPainter& painter, int x, int y) const;

private:
    QImage m_image; // Format_RGB32
};
