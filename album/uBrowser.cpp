#include "uBrowser.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AlbumReader.h"
#include "AlbumText.h"
#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "JpegPicture.h"
#include "PhotoPreparer.h"
#include "Random.h"
#include "StartupMarks.h"
#include "Thumbnail.h"

namespace {
// Lives for the whole run: the effect order continues across photos.
int32_t g_effectPosition = -1;
} // namespace

int32_t TAlbumBrowser::EffectPosition() { return g_effectPosition; }
void TAlbumBrowser::ResetEffectPositionForTest() { g_effectPosition = -1; }

TAlbumBrowser::TAlbumBrowser(const std::string& fileName, int32_t screenWidth, int32_t screenHeight)
    : m_screenWidth(screenWidth), m_screenHeight(screenHeight)
{
    Randomize();
    auto file = std::make_unique<TAlbumFile>(fileName);
    TAlbumContents album = ReadAlbum(*file);
    if (!album.Opened)
        return; // no album: the file is closed here, the header stays zero
    m_file = std::move(file);
    m_header = album.Header;
    m_title = AlbumTextToUtf8(album.TitleBytes);
    m_description = AlbumTextToUtf8(album.DescriptionBytes);
    m_photos = std::move(album.Photos);
    m_opened = true;
    m_currentIndex = 0;
    MarkStartup("album read");
    if (PhotoCount() > 0)
        DecodePhoto(m_screenBitmap, m_photos[0], false);
}

TAlbumBrowser::~TAlbumBrowser() = default;

void TAlbumBrowser::First()
{
    if (CurrentIndex() != 0)
        MoveTo(0);
}

void TAlbumBrowser::Previous()
{
    if (CurrentIndex() > 0) {
        m_lastStep = -1;
        MoveTo(CurrentIndex() - 1);
    }
}

void TAlbumBrowser::Next()
{
    if (CurrentIndex() < PhotoCount() - 1) {
        m_lastStep = 1;
        MoveTo(CurrentIndex() + 1);
    }
}

void TAlbumBrowser::Last()
{
    if (PhotoCount() > 0 && CurrentIndex() != PhotoCount() - 1)
        MoveTo(PhotoCount() - 1);
}

void TAlbumBrowser::GoTo(int32_t index)
{
    if (index >= 0 && index < PhotoCount())
        MoveTo(index);
}

void TAlbumBrowser::Advance()
{
    switch (m_header.PhotoOrder) {
    case poRandom:
        if (PhotoCount() > 0) {
            // Drawn when the photo before was shown (to prepare it), or now.
            const int32_t next = m_drawnNext >= 0 && m_drawnNext < PhotoCount() ? m_drawnNext : Random(PhotoCount());
            m_drawnNext = -1;
            GoTo(next);
        }
        break;
    case poForward:
        if (CurrentIndex() == PhotoCount() - 1)
            First();
        else
            Next();
        break;
    case poBackward:
        if (CurrentIndex() == 0)
            Last();
        else
            Previous();
        break;
    default:
        break; // an unknown order stands still
    }
}

void TAlbumBrowser::MoveTo(int32_t index)
{
    // A move fails as a whole: a photo that does not decode leaves the album on the
    // photo that is shown, and the error names the page.
    const int32_t shown = m_currentIndex;
    m_currentIndex = index;
    try {
        if (!(m_preparer && m_preparer->Take(index, m_screenBitmap))) {
            DecodePhoto(m_screenBitmap, m_photos[size_t(index)], false);
            // The frame the photo replaced was kept for the next fit; photos prepared
            // ahead have a frame of their own.
            if (m_preparer)
                ReleaseSpareFrames();
        }
    } catch (const std::exception& e) {
        m_currentIndex = shown;
        const std::string page = index == 0 ? std::string("The cover page") : "Page " + std::to_string(index);
        throw EAlbumError(page + " cannot be shown: " + e.what());
    }
    PrepareNext();
    if (OnChange)
        OnChange(this);
}

uint8_t TAlbumBrowser::NextEffect()
{
    const int32_t count = m_header.EffectCount;
    if (count == 0)
        return 0;
    switch (m_header.EffectOrder) {
    case poRandom:
        g_effectPosition = Random(count);
        break;
    case poForward:
        g_effectPosition = g_effectPosition < count - 1 ? g_effectPosition + 1 : 0;
        break;
    case poBackward:
        g_effectPosition = g_effectPosition <= 0 ? count - 1 : g_effectPosition - 1;
        break;
    default:
        break;
    }
    // An unknown order before the first pick has no position: no transition.
    if (g_effectPosition < 0 || g_effectPosition >= count)
        return 0;
    return m_header.Effects[g_effectPosition];
}

void TAlbumBrowser::ForgetShownFrame() { m_screenBitmap = TBitmap(); }

void TAlbumBrowser::PaintTo(TCanvas& canvas)
{
    if (!m_opened)
        return;
    {
        TCanvasLock lock(canvas);
        TBitmap& image = canvas.Image();
        const int32_t w = std::min(image.Width, m_screenBitmap.Width);
        const int32_t h = std::min(image.Height, m_screenBitmap.Height);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(image.Scanline(y), m_screenBitmap.Scanline(y), size_t(w) * 4);
    }
    canvas.Changed();
}

void TAlbumBrowser::CopyCurrentTo(TBitmap* bitmap)
{
    if (m_opened && bitmap)
        *bitmap = m_screenBitmap;
}

void TAlbumBrowser::GetThumbnail(int32_t index, TBitmap* bitmap, int scaleDenom)
{
    if (!m_opened || !bitmap || index < 0 || index >= PhotoCount())
        return;
    // At full size through the overridable DecodePhoto, like every other decode.
    if (scaleDenom == 1)
        DecodePhoto(*bitmap, m_photos[size_t(index)], true);
    else
        DecodeEntry(*bitmap, m_photos[size_t(index)], true, scaleDenom);
}

void TAlbumBrowser::SetThumbnailBox(int32_t boxWidth, int32_t boxHeight)
{
    m_thumbnailBoxWidth = boxWidth;
    m_thumbnailBoxHeight = boxHeight;
}

void TAlbumBrowser::DecodePhoto(TBitmap& bitmap, const TPhotoEntry& entry, bool asThumbnail)
{
    DecodeEntry(bitmap, entry, asThumbnail, 1);
}

void TAlbumBrowser::DecodeEntry(TBitmap& bitmap, const TPhotoEntry& entry, bool asThumbnail, int scaleDenom)
{
    if (entry.Size == 0 || !m_file)
        return;
    const TJpegBytes bytes = m_file->JpegAt(entry.Offset, entry.Size, "a photo's data");
    if (asThumbnail) {
        if (scaleDenom == 1 && m_thumbnailBoxWidth > 0 && m_thumbnailBoxHeight > 0)
            DecodeThumbnail(bytes, bitmap, m_thumbnailBoxWidth, m_thumbnailBoxHeight);
        else
            DecodeJpeg(bytes, bitmap, scaleDenom);
        return;
    }
    const TJpegPicture picture(bytes);
    // A bitmap of another size (photo 0's, or one let go) gets a new frame; nothing of the
    // screen's size is cleared only to be overwritten, and a failure leaves it alone.
    if (bitmap.Width != m_screenWidth || bitmap.Height != m_screenHeight)
        bitmap = FitPhoto(picture, m_screenWidth, m_screenHeight);
    else
        FitPhoto(picture, bitmap);
}

void TAlbumBrowser::ShowCurrent()
{
    if (CurrentIndex() >= 0 && size_t(CurrentIndex()) < m_photos.size()) {
        MoveTo(CurrentIndex());
        return;
    }
    PrepareNext();
    if (OnChange)
        OnChange(this);
}

void TAlbumBrowser::PrepareAhead(bool on)
{
    if (!on) {
        m_preparer.reset();
        m_drawnNext = -1;
        return;
    }
    if (m_preparer || !m_opened)
        return;
    // Runs on the worker: it reads only what stays fixed while the album is open.
    m_preparer = std::make_unique<TPhotoPreparer>([this](int32_t index, TBitmap& frame,
                                                         const std::atomic<bool>& cancel) {
        const TPhotoEntry& entry = m_photos[size_t(index)];
        if (entry.Size == 0 || !m_file)
            return false;
        const TJpegPicture picture(m_file->JpegAt(entry.Offset, entry.Size, "a photo's data"), &cancel);
        // The frame shows nothing until it is taken: drawn over where it stands.
        frame.Width = m_screenWidth;
        frame.Height = m_screenHeight;
        FitPhotoInPlace(picture, frame);
        return true;
    });
    PrepareNext();
}

int32_t TAlbumBrowser::PreparedIndex() const { return m_preparer ? m_preparer->Wanted() : -1; }

int32_t TAlbumBrowser::LikelyNext() const
{
    const int32_t count = PhotoCount(), index = CurrentIndex();
    if (m_header.PhotoOrder == poRandom)
        return m_drawnNext;
    const int32_t step = m_lastStep != 0 ? m_lastStep : m_header.PhotoOrder == poBackward ? -1 : 1;
    const int32_t next = index + step;
    if (next >= 0 && next < count)
        return next;
    // Past an end only the slide show goes on, round to the other end.
    if (next >= count && m_header.PhotoOrder == poForward)
        return 0;
    if (next < 0 && m_header.PhotoOrder == poBackward)
        return count - 1;
    return -1;
}

void TAlbumBrowser::PrepareNext()
{
    if (!m_preparer)
        return;
    if (m_header.PhotoOrder == poRandom && PhotoCount() > 0)
        m_drawnNext = Random(PhotoCount());
    const int32_t next = LikelyNext();
    m_preparer->Prepare(next != CurrentIndex() ? next : -1);
}

std::string TAlbumBrowser::ExtractMusic(const std::string& exeFileName)
{
    if (m_header.MusicSize == 0 || !m_opened)
        return {};
    std::string name = exeFileName.substr(exeFileName.find_last_of('/') + 1);
    // The executable's extension goes (four characters), but only from its own name:
    // a short name must not eat into the temporary directory's path.
    name.erase(name.size() - std::min<size_t>(4, name.size()));
    // The extension comes from the album: no separator may lead out of the temporary
    // directory, and the whole name may not be "." or "..".
    std::string ext = MusicExtOf(m_header);
    std::erase(ext, '/');
    std::string fileName = name + ext;
    if (fileName.empty() || fileName == "." || fileName == "..")
        fileName = "quillane-music" + ext;
    const std::vector<uint8_t> music = m_file->ReadExact(m_header.MusicOffset, m_header.MusicSize, "the music");
    // A directory made for this run (mode 0700): nothing that was there before is used,
    // two copies of an album running at once never share a file, and what this run
    // made is all there is to remove.
    std::string tempDir = QDir::tempPath().toStdString();
    if (tempDir.empty()) // TMPDIR names nothing there is
        throw EAlbumError("There is no temporary directory for the music: " + qEnvironmentVariable("TMPDIR").toStdString());
    if (tempDir.back() != '/')
        tempDir += '/';
    std::string dir = tempDir + "quillane-XXXXXX";
    if (!::mkdtemp(dir.data()))
        throw EAlbumError("Cannot make a directory for the music in " + tempDir + ": " + std::strerror(errno));
    const std::string path = dir + '/' + fileName;
    const auto fail = [&](int error) {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
        return EAlbumError("Cannot write the music file " + path + ": " + std::strerror(error));
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw fail(errno);
    size_t done = 0;
    while (done < music.size()) {
        const ssize_t n = ::write(fd, music.data() + done, music.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw fail(e);
        }
        done += size_t(n);
    }
    if (::close(fd) != 0)
        throw fail(errno);
    return path;
}

void TAlbumBrowser::RemoveExtractedMusic(const std::string& path)
{
    if (path.empty())
        return;
    ::unlink(path.c_str());
    // Only when empty, and only the directory ExtractMusic made for the file.
    ::rmdir(path.substr(0, path.find_last_of('/')).c_str());
}
