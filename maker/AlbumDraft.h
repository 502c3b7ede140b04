#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <stdexcept>

#include "MakerDocument.h"

// What the maker needs to take up an album where it was left: the photos' paths in
// their order with their own show settings, the album's settings, and the file it came
// from. Never the photos' bytes: a draft stays small however large the album.
struct TAlbumDraft {
    QList<TMakerPhoto> Photos;
    TMakerSettings Settings;
    QString FileName;  // the album it was opened from or saved as; empty: never saved
    QString MusicName; // the music's original name, when it came from an album
    QDateTime Changed; // when it was written
};

// A draft that cannot be read back; the message says what is wrong with it.
class EDraftError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The draft as bytes (JSON) and back. Reading checks every field and throws EDraftError
// for bytes that are no draft, or a damaged one; it never trusts a count or an index.
QByteArray DraftBytes(const TAlbumDraft& draft);
TAlbumDraft ReadDraft(const QByteArray& bytes);
