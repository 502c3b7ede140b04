/*
 * Reads the date taken from the EXIF block in a photo's first 128 KiB, taking the Exif directory's
 * DateTimeOriginal first and falling back to IFD0's DateTime.
 */
#include "ExifDate.h"

#include <QFile>

#include "ExifReader.h"

namespace {

// An ASCII value of 19 or more characters ("YYYY:MM:DD HH:MM:SS"), or empty.
QString DateText(const TExifBlock& exif, uint32_t ifd, uint16_t tag)
{
    const size_t e = exif.FindEntry(ifd, tag);
    if (e == 0 || exif.Get(e + 2, 2) != 2) // ASCII
        return {};
    const uint32_t n = exif.Get(e + 4, 4);
    // Values of up to four bytes sit in the entry's own field at e + 8; longer ones lie at the
    // offset stored there, counted from Tiff. Only the first 19 characters are read, after
    // checking that all n bytes fit in the block.
    const size_t at = n <= 4 ? e + 8 : exif.Get(e + 8, 4);
    if (n < 19 || at > exif.Size || exif.Size - at < n)
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(exif.Tiff + at), 19);
}

} // namespace

QDateTime ExifDateTaken(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(128 * 1024);
    const TExifBlock exif = FindExif(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()));
    if (!exif.Tiff)
        return {};
    QString text;
    if (const size_t e = exif.FindEntry(exif.Ifd0, 0x8769)) // the Exif directory
        text = DateText(exif, exif.Get(e + 8, 4), 0x9003);  // DateTimeOriginal
    if (text.isEmpty())
        text = DateText(exif, exif.Ifd0, 0x0132); // DateTime
    return QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}
