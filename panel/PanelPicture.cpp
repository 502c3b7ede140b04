/*
 * Loads a panel picture from JPEG bytes, a file or ready pixels into one image that is either
 * RGB32 or null, and paints it unscaled. A file is read whole and then goes through the JPEG path.
 */
#include "PanelPicture.h"

#include <QFile>
#include <QPainter>
#include <stdexcept>

#include "JpegDecoder.h"

void TPanelPicture::LoadFromData(const QByteArray& jpeg)
{
    // Decoding goes into a local image that is assigned only after DecodeJpeg returns, so a throw
    // leaves m_image unchanged.
    QImage image;
    DecodeJpeg(
        reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()),
        [&image](int32_t width, int32_t height) {
            image = QImage(width, height, QImage::Format_RGB32);
            if (image.isNull())
                throw std::runtime_error("Not enough memory for a picture of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels");
            // The decoder receives the image's own pixel memory. An RGB32 row is exactly width × 4
            // bytes.
            return reinterpret_cast<uint32_t*>(image.bits());
        },
        1);
    m_image = image;
}

void TPanelPicture::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the picture " + fileName.toStdString() + ": " +
                                 file.errorString().toStdString());
    LoadFromData(file.readAll());
}

void TPanelPicture::SetImage(const QImage& image)
{
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
}

void TPanelPicture::Draw(QPainter& painter, int x, int y) const
{
    if (!m_image.isNull())
        painter.drawImage(x, y, m_image);
}
