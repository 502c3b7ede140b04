#pragma once
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <string>

#include "Mailbox.h"
#include "WorkQueue.h"

// Decodes photos on a thread of its own, shrunk with the album's thumbnail code and
// turned upright by their EXIF orientation, and hands each result to the UI thread by
// posting (the worker never waits for the UI thread). One large picture at a time (the
// selected photo) goes before the queue of thumbnails. Destroying the loader stops the
// worker between two photos and joins it.
class TThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit TThumbnailLoader(QSize thumbnailBox, QObject* parent = nullptr);

    void Request(const QStringList& paths);
    // Replaces any large picture not yet decoded.
    void RequestLarge(const QString& path, QSize box);

    // The photo decoded and fitted into `box` (swapped for a photo lying on its side, so
    // the upright result fits), turned upright; null when it cannot be decoded, and then
    // `failure` (when given) says why.
    static QImage DecodeUpright(const QString& path, QSize box, std::string* failure = nullptr);

signals:
    void ThumbnailReady(const QString& path, const QImage& image);
    void LargeReady(const QString& path, const QImage& image);

private:
    struct TJob {
        QString path;
        QSize box;
        bool large;
    };
    struct TResult {
        QString path;
        QImage image;
        bool large;
    };
    void Decode(TJob job);

    QSize m_box;
    TMailbox<TResult> m_results;
    // The large picture, when one waits, is the first job; thumbnails follow in order.
    TWorkQueue<TJob> m_worker; // after what its jobs use
};
