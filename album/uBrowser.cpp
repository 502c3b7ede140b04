#include "uBrowser.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AlbumReader.h"
#include "AlbumText.h"
#include "CaptionPainter.h"
#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "JpegPicture.h"
#include "PhotoPreparer.h"
#include "Random.h"
#include "StartupMarks.h"
#include "Thumbnail.h"

TAlbumBrowser::TAlbumBrowser(const std::string& fileName, int32_t screenWidth, int32_t screenHeight)
    : m_screenWidth(screenWidth), m_screenHeight(screenHeight)
{
    m_random.Randomize();
    auto file = std::make_unique<TAlbumFile>(fileName);
    TAlbumContents album = ReadAlbum(*file);
    if (!album.Opened)
        return; // no album: the file is closed here, the header stays zero
    m_file = std::move(file);
    m_header = album.Header;
    m_title = AlbumTextToUtf8(album.TitleBytes);
    m_description = AlbumTextToUtf8(album.DescriptionBytes);
    m_photos = std::move(album.Photos);
    m_show = std::move(album.Show);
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
    const uint8_t order = m_header.PhotoOrder;
    const int32_t index = CurrentIndex();
    // In random order drawn when this photo was shown (to prepare it), or now.
    const bool drawn = order == poRandom && m_drawnNext >= 0 && m_drawnNext < PhotoCount();
    const int32_t next = drawn ? m_drawnNext : NextPhoto(order, index, PhotoCount(), m_random);
    m_drawnNext = -1;
    if (next < 0)
        return;
    // A step to the neighbour counts as a step that way; a turn round an end does not.
    const int32_t direction = OrderDirection(order);
    if (direction != 0 && next == index + direction)
        m_lastStep = direction;
    MoveTo(next);
}

void TAlbumBrowser::MoveTo(int32_t index)
{
    // A move fails as a whole: a photo that does not decode leaves the album on the
    // photo that is shown, and the error names the page.
    const int32_t shown = m_currentIndex;
    m_currentIndex = index;
    try {
        // The frame shown so far goes to the preparer as storage for its next photo.
        m_prepared.Frame = std::move(m_screenBitmap);
        const bool taken = m_preparer && m_preparer->Take(index, m_prepared);
        m_screenBitmap = std::move(m_prepared.Frame);
        m_preparedFor = taken ? index : -1;
        if (!taken) {
            m_prepared.Prescaled = TBitmap();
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

uint8_t TAlbumBrowser::NextEffect() { return m_effectPicker.Next(m_header, m_random); }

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
    // Entries always come from the photo table: their place in it is the photo's index.
    if (&entry >= m_photos.data() && &entry < m_photos.data() + m_photos.size())
        PaintCaptionOf(int32_t(&entry - m_photos.data()), bitmap);
}

void TAlbumBrowser::PaintCaptionOf(int32_t index, TBitmap& frame) const
{
    if (m_show && size_t(index) < m_show->Photos.size())
        PaintCaption(frame, m_show->Photos[size_t(index)].Caption);
}

TMotionPhoto TAlbumBrowser::CurrentMotionPhoto(int32_t place)
{
    const int32_t index = CurrentIndex();
    const TShowSection* show = Show();
    const bool prepared = m_preparedFor == index && !m_prepared.Prescaled.Empty();
    m_preparedFor = -1;
    TBitmap prescaled = std::move(m_prepared.Prescaled);
    if (!show || index < 0 || size_t(index) >= show->Photos.size() || size_t(index) >= m_photos.size() ||
        show->Photos[size_t(index)].Motion.Kind == TMotionKind::None)
        return {};
    const TPhotoEntry& entry = m_photos[size_t(index)];
    if (entry.Size == 0 || !m_file)
        return {};
    std::optional<TJpegPicture> picture;
    if (!prepared)
        picture.emplace(m_file->JpegAt(entry.Offset, entry.Size, "a photo's data"));
    const int32_t pw = prepared ? m_prepared.PhotoWidth : picture->Width();
    const int32_t ph = prepared ? m_prepared.PhotoHeight : picture->Height();
    const TMotionPlan plan = PlanPhotoMotion(show, Interval(), index, place, pw, ph, m_screenWidth, m_screenHeight,
                                             m_random);
    const TPrescaleSize size = PrescaleSize(pw, ph, plan, m_screenWidth, m_screenHeight);
    TMotionPhoto photo;
    if (size.Width == 0) {
        // No motion after all (no screen): the still frame, as the photo's drawers have it.
        if (!picture)
            picture.emplace(m_file->JpegAt(entry.Offset, entry.Size, "a photo's data"));
        photo = TMotionPhoto(*picture, plan, m_screenWidth, m_screenHeight);
    } else {
        if (!prepared || size != TPrescaleSize{prescaled.Width, prescaled.Height}) {
            if (!picture)
                picture.emplace(m_file->JpegAt(entry.Offset, entry.Size, "a photo's data"));
            prescaled = PrescaleHere(*picture, size);
        }
        photo = TMotionPhoto(std::move(prescaled), pw, ph, plan, m_screenWidth, m_screenHeight);
    }
    photo.SetOverlay(CaptionOverlay(show->Photos[size_t(index)].Caption, m_screenWidth, m_screenHeight));
    return photo;
}

TBitmap TAlbumBrowser::PrescaleHere(const TPicture& photo, TPrescaleSize size) { return PrescalePhoto(photo, size); }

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
    m_preparer = std::make_unique<TPhotoPreparer>([this](int32_t index, TPreparedPhoto& photo,
                                                         const std::atomic<bool>& cancel) {
        const TPhotoEntry& entry = m_photos[size_t(index)];
        if (entry.Size == 0 || !m_file)
            return false;
        const TJpegPicture picture(m_file->JpegAt(entry.Offset, entry.Size, "a photo's data"), &cancel);
        // The frame shows nothing until it is taken: drawn over where it stands.
        photo.Frame.Width = m_screenWidth;
        photo.Frame.Height = m_screenHeight;
        FitPhotoInPlace(picture, photo.Frame);
        PaintCaptionOf(index, photo.Frame);
        // A photo that moves is prescaled here too, for whichever plan its showing draws.
        photo.PhotoWidth = picture.Width();
        photo.PhotoHeight = picture.Height();
        const TPrescaleSize size =
            m_show && size_t(index) < m_show->Photos.size()
                ? PrescaleSizeFor(m_show->Photos[size_t(index)].Motion, photo.PhotoWidth, photo.PhotoHeight,
                                  m_screenWidth, m_screenHeight)
                : TPrescaleSize{};
        photo.Prescaled = size.Width > 0 ? PrescalePhoto(picture, size) : TBitmap();
        return true;
    });
    PrepareNext();
}

int32_t TAlbumBrowser::PreparedIndex() const { return m_preparer ? m_preparer->Wanted() : -1; }

int32_t TAlbumBrowser::LikelyNext() const
{
    const uint8_t order = m_header.PhotoOrder;
    if (order == poRandom)
        return m_drawnNext;
    const int32_t count = PhotoCount(), index = CurrentIndex();
    const int32_t step = m_lastStep != 0 ? m_lastStep : order == poBackward ? -1 : 1;
    // The way the show goes: its own next photo, round at the ends. The other way, or
    // in an order of no known kind, only the neighbour by hand.
    if (step == OrderDirection(order))
        return NextPhotoInOrder(order, index, count);
    const int32_t next = index + step;
    return next >= 0 && next < count ? next : -1;
}

void TAlbumBrowser::PrepareNext()
{
    if (!m_preparer)
        return;
    if (m_header.PhotoOrder == poRandom)
        m_drawnNext = NextPhoto(poRandom, CurrentIndex(), PhotoCount(), m_random);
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
