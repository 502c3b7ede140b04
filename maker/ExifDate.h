#pragma once
#include <QDateTime>
#include <QString>

// When the photo was taken as its EXIF says (DateTimeOriginal, else DateTime), read
// from the file's first 128 KiB; invalid when it says nothing usable.
QDateTime ExifDateTaken(const QString& path);
