#include "ThumbnailLoader.h"

#include <QFile>
#include <QTransform>
#include <pthread.h>

#include "Bitmap.h"
#include "Orientation.h"
#include "QtBitmap.h"
#include "Thumbnail.h"

TThumbnailLoader::TThumbnailLoader(QSize thumbnailBox, QObject* parent)
    : QObject(parent), m_box(thumbnailBox), m_results(this, [this](std::vector<TResult>& results) {
          for (const TResult& r : results) {
              if (r.large)
                  emit LargeReady(r.path, r.image);
              else
                  emit ThumbnailReady(r.path, r.image);
          }
      }),
      m_thread([this] { Run(); })
{
}

TThumbnailLoader::~TThumbnailLoader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TThumbnailLoader::Request(const QStringList& paths)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), paths.begin(), paths.end());
    }
    m_wake.notify_all();
}

void TThumbnailLoader::RequestLarge(const QString& path, QSize box)
{
    {
        std::lock_guard lock(m_mutex);
        m_large = path;
        m_largeBox = box;
    }
    m_wake.notify_all();
}

QImage TThumbnailLoader::DecodeUpright(const QString& path, QSize box)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int orientation = ExifOrientation(data, size_t(bytes.size()));
    if (orientation >= 5)
        box.transpose();
    TBitmap bitmap;
    try {
        DecodeThumbnail(data, size_t(bytes.size()), bitmap, box.width(), box.height());
    } catch (const std::exception&) {
        return {};
    }
    QImage image = ToQImage(bitmap).copy();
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

void TThumbnailLoader::Run()
{
    // Only when nothing else wants the processor, like the player's thumbnail thread:
    // the window must never wait for a core behind the decoding.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    for (;;) {
        QString path;
        QSize box;
        bool large = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_large.isEmpty() || !m_queue.empty(); });
            if (m_stop)
                return;
            if (!m_large.isEmpty()) {
                path = std::exchange(m_large, QString());
                box = m_largeBox;
                large = true;
            } else {
                path = m_queue.front();
                m_queue.pop_front();
                box = m_box;
            }
        }
        QImage image = DecodeUpright(path, box);
        m_results.Put(TResult{std::move(path), std::move(image), large});
    }
}
