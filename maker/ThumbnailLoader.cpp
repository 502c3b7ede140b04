/*
 * Decodes photos off the UI thread: requests become jobs on a worker queue whose thread runs at
 * idle priority. Each job goes through DecodeUpright, and its result goes into a mailbox whose
 * callback emits ThumbnailReady or LargeReady according to the job's flag. DecodeUpright is static
 * and uses no loader state.
 */
#include "ThumbnailLoader.h"

#include <QFile>
#include <QTransform>
#include <pthread.h>

#include "Bitmap.h"
#include "AlbumCreator.h"
#include "Orientation.h"
#include "PhotoSource.h"
#include "SrgbPhoto.h"
#include "QtBitmap.h"
#include "Thumbnail.h"

TThumbnailLoader::TThumbnailLoader(QSize thumbnailBox, QObject* parent)
    : QObject(parent), m_box(thumbnailBox), m_results(this, [this](std::vector<TResult>& results) {
          // Each result keeps its own flag, so one batch of results may mix both signals, emitted
          // in the order they were put.
          for (const TResult& r : results) {
              if (r.large)
                  emit LargeReady(r.path, r.image);
              else
                  emit ThumbnailReady(r.path, r.image);
          }
      }),
      m_worker([this](TJob job) { Decode(std::move(job)); },
               [] {
                   // Only when nothing else wants the processor, like the player's thumbnail
                   // thread: the window must never wait for a core behind the decoding.
                   sched_param param{};
                   pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
               })
{
}

void TThumbnailLoader::Request(const QStringList& paths)
{
    m_worker.Edit([&](std::deque<TJob>& jobs) {
        for (const QString& path : paths)
            jobs.push_back({path, m_box, false});
    });
}

void TThumbnailLoader::RequestLarge(const QString& path, QSize box)
{
    m_worker.Edit([&](std::deque<TJob>& jobs) {
        // A waiting large job is overwritten rather than joined by a second one, so only the
        // latest requested path waits, still ahead of every thumbnail.
        if (!jobs.empty() && jobs.front().large)
            jobs.front() = {path, box, true};
        else
            jobs.push_front({path, box, true});
    });
}

QImage TThumbnailLoader::DecodeUpright(const QString& path, QSize box, std::string* failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (failure)
            *failure = file.errorString().toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (PhotoKindOf(data, size_t(bytes.size())) != TPhotoKind::Jpeg) {
        // Other kinds are decoded whole, in true colour and upright, then shrunk.
        try {
            const TSourcePhoto source = DecodePhoto(data, size_t(bytes.size()), "photo", MaxPhotoPixels);
            const TBitmap upright = TurnUpright(ToSrgb(source), source.Orientation);
            const QImage image = ToQImage(upright).copy();
            // A photo that already fits is returned at its own size, never enlarged.
            if (image.width() <= box.width() && image.height() <= box.height())
                return image;
            return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } catch (const std::exception&) {
            return {};
        }
    }
    const int orientation = ExifOrientation(data, size_t(bytes.size()));
    // EXIF orientations 5 to 8 lie on their side, so the decode box is swapped: a 160 x 120 box
    // becomes 120 x 160, and the quarter turn below brings the result back within 160 x 120.
    if (orientation >= 5)
        box.transpose();
    TBitmap bitmap;
    try {
        DecodeThumbnail(data, size_t(bytes.size()), bitmap, box.width(), box.height());
    } catch (const std::exception& e) {
        if (failure)
            *failure = e.what();
        return {};
    }
    // copy gives the image pixels of its own, kept after bitmap goes out of scope.
    QImage image = ToQImage(bitmap).copy();
    // Each case undoes one EXIF orientation: 2 and 4 are mirrors, 3 a half turn, 6 and 8 quarter
    // turns, and 5 and 7 a quarter turn plus a mirror. Value 1 and any other value keep the image
    // as decoded.
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(QTransform().rotate(180));
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

void TThumbnailLoader::Decode(TJob job)
{
    // No failure text is asked for here: an undecodable photo is delivered as a null image.
    QImage image = DecodeUpright(job.path, job.box);
    m_results.Put(TResult{std::move(job.path), std::move(image), job.large});
}
