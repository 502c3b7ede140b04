/*
 * Keeps the photos and settings of an album being made, serves them as a one-column list model for
 * the photo grid, and turns them into a plan for writing an album. Paths enter through Examine,
 * which decodes each file, or each photo file in a folder, into a thumbnail or a refusal, and then
 * through InsertPhotos. Each edit is pushed onto m_undo as a command that holds the document, and
 * the Apply methods are where m_photos and m_settings change and the model and document signals go
 * out. OpenAlbum and RestoreDraft replace the whole document, Plan and EstimatedBytes only read
 * it, and thumbnails are cached by path outside the undo history.
 */
#include "MakerDocument.h"

#include <iterator>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <numeric>
#include <tuple>

#include "AlbumDraft.h"
#include "AlbumReader.h"
#include "AlbumText.h"
#include "AlbumWriter.h"
#include "AtomicFile.h"
#include "AuthoringError.h"
#include "ExifDate.h"
#include "JpegDecoder.h"
#include "MakerCommands.h"
#include "AlbumPhoto.h"
#include "FileLimits.h"
#include "PhotoSource.h"
#include "PhotoCheck.h"
#include "ThumbnailLoader.h"

namespace {

const char* const RowsMime = "application/x-quillane-maker-rows";

// What a photo file's headers say; Kind Unknown for a file that is no photo of a kind
// an album takes. A JPEG's headers lie in its first megabyte; other kinds are read whole
// (a HEIF file's boxes may stand anywhere).
TPhotoFacts PhotoFactsOf(const QString& path)
{
    // An unreadable file and a file of unknown kind both give default facts, which callers can
    // tell apart by the Unknown kind.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first 4096 bytes are enough for PhotoKindOf to tell the kind; the rest is read only as
    // the kind needs.
    QByteArray bytes = file.read(4096);
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.constData());
    const TPhotoKind kind = PhotoKindOf(head, size_t(bytes.size()));
    if (kind == TPhotoKind::Unknown)
        return {};
    const qint64 more = kind == TPhotoKind::Jpeg ? (qint64(1) << 20) : qint64(MaxPhotoBytes);
    // A JPEG gets up to one more megabyte after its first 4 KiB, whatever its size. Any other kind
    // is read whole only if the file is no larger than MaxPhotoBytes; otherwise its facts come
    // from the first 4 KiB alone.
    if (kind == TPhotoKind::Jpeg || file.size() <= more)
        bytes += file.read(more);
    TPhotoFacts facts = ReadPhotoFacts(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    facts.Kind = kind; // a photo whose headers do not read is still offered (saving names its fault)
    return facts;
}

// A custom motion drawn on a photo of width x height, for the photo scaled into `box`:
// each rectangle scaled as the photo is, kept inside it.
TPhotoMotion MotionInside(TPhotoMotion motion, int32_t width, int32_t height, const TPhotoSize& box)
{
    // If SizeInside leaves the photo's size as it is, the album does not scale this photo and the
    // rectangles stay as drawn.
    const TPhotoSize inside = SizeInside(width, height, box);
    if (inside.Width == width && inside.Height == height)
        return motion;
    // Each edge is scaled on its own and W and H are taken from the scaled edges, so rounding
    // cannot push a rectangle past the scaled photo. For example, width 4000 scaled to 2000 turns
    // X=1000, W=500 into edges 500 and 750, giving X=500, W=250. The min calls then clamp both
    // edges to the scaled size.
    auto scale = [&](TShowRect& r) {
        const auto x0 = uint32_t(std::lround(double(r.X) * inside.Width / width));
        const auto y0 = uint32_t(std::lround(double(r.Y) * inside.Height / height));
        const auto x1 = uint32_t(std::lround(double(r.X + r.W) * inside.Width / width));
        const auto y1 = uint32_t(std::lround(double(r.Y + r.H) * inside.Height / height));
        r.X = std::min(x0, uint32_t(inside.Width));
        r.Y = std::min(y0, uint32_t(inside.Height));
        r.W = std::min(x1, uint32_t(inside.Width)) - r.X;
        r.H = std::min(y1, uint32_t(inside.Height)) - r.Y;
    };
    scale(motion.From);
    scale(motion.To);
    return motion;
}

// The photo's thumbnail in `thumbnail`, or what keeps it out of an album. Its decode is
// the check that it decodes whole.
QString CheckedThumbnail(const QString& path, QImage& thumbnail)
{
    // An empty string means the photo is accepted; Examine relies on this.
    if (const std::string fault = PhotoFileFault(path.toStdString()); !fault.empty())
        return QString::fromStdString(fault);
    TPhotoDecodeWatch watch;
    std::string failure;
    thumbnail = TThumbnailLoader::DecodeUpright(path, TMakerDocument::ThumbnailBox(), &failure);
    // A null image with no failure text still refuses the photo, so a silent decode failure never
    // lets it in.
    if (thumbnail.isNull() && failure.empty())
        failure = "it could not be read again";
    if (!failure.empty())
        watch.Failed(failure);
    return QString::fromStdString(watch.Fault());
}

// File names as people read them: "IMG_9" before "IMG_10", case aside. (QCollator's
// numeric mode does this only where ICU has a locale, not in the C locale.)
bool NaturalLess(const QString& a, const QString& b)
{
    // i and j advance separately, because equal numbers can have digit runs of different lengths,
    // such as "007" and "7".
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare the runs as numbers of any length: without leading zeros, the
            // longer is larger, else the first differing digit decides.
            QStringView ra = QStringView(a).mid(i, ei - i), rb = QStringView(b).mid(j, ej - j);
            // At least one digit is always kept, so a run of zeros compares as "0".
            while (ra.size() > 1 && ra[0] == u'0')
                ra = ra.mid(1);
            while (rb.size() > 1 && rb[0] == u'0')
                rb = rb.mid(1);
            if (ra.size() != rb.size())
                return ra.size() < rb.size();
            if (const int c = ra.compare(rb); c != 0)
                return c < 0;
            i = ei, j = ej;
            continue;
        }
        // Case-folded characters are compared one at a time, so "img" and "IMG" count as equal
        // here and fall through to the final tie-break.
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i, ++j;
    }
    // When one name is a prefix of the other, the shorter name comes first, so "IMG" sorts before
    // "IMG_1".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Names that compare equal so far, such as "a007" and "a7" or "img" and "IMG", are ordered by
    // plain comparison, so two different names never count as equal.
    return a < b;
}

// Returns the current row numbers in name order. The sort is stable, so photos with equal display
// names keep their present order.
QList<int> NaturalOrder(const QList<TMakerPhoto>& photos)
{
    QList<int> order(photos.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return NaturalLess(DisplayName(photos[a]), DisplayName(photos[b]));
    });
    return order;
}

} // namespace

QString TMakerDocument::MusicName() const
{
    // m_musicNameFor is the music path the stored name belongs to. Once another music file is
    // chosen, the name of that file is shown instead.
    if (!m_musicNameFor.isEmpty() && m_settings.MusicPath == m_musicNameFor)
        return m_musicName;
    return QFileInfo(m_settings.MusicPath).fileName();
}

QString DisplayName(const TMakerPhoto& photo)
{
    // A name kept in the photo's show settings wins; photos without one show their file name.
    return photo.Show.Name.empty() ? QFileInfo(photo.Path).fileName() : QString::fromStdString(photo.Show.Name);
}

TMakerDocument::TMakerDocument(QObject* parent) : QAbstractListModel(parent)
{
    const QSize box = ThumbnailBox();
    // Rows whose thumbnail has not arrived show this grey image at the full thumbnail size, so the
    // grid's layout does not change when thumbnails land.
    m_placeholder = QImage(box, QImage::Format_RGB32);
    m_placeholder.fill(QColor(0xd8, 0xd8, 0xd8));
    // Listeners of SettingsChanged also hear when the undo stack becomes clean or dirty after a
    // save, undo or redo.
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this] { emit SettingsChanged(); });
}

TMakerDocument::~TMakerDocument() = default;

QStringList TMakerDocument::PhotoNamePatterns()
{
    QStringList patterns;
    // Each extension is matched in lower case and in all capitals only, so a mixed-case name such
    // as "x.Jpg" is not found in folders on a case-sensitive file system.
    for (const char* ext : {"jpg", "jpeg", "jpe", "heic", "heif", "avif", "webp", "png", "tif", "tiff"})
        patterns << QStringLiteral("*.%1").arg(QLatin1String(ext)) << QStringLiteral("*.%1").arg(QLatin1String(ext).toString().toUpper());
    return patterns;
}

TMakerDocument::TIntake TMakerDocument::Examine(const QStringList& paths)
{
    TIntake intake;
    // Photos and Thumbnails are appended together, so entry i of one belongs to entry i of the
    // other; KeepThumbnails depends on this.
    auto consider = [&](const QString& path) {
        const QFileInfo info(path);
        QImage thumbnail;
        const QString fault = CheckedThumbnail(path, thumbnail);
        if (fault.isEmpty()) {
            // The facts are read in a separate pass after the decode has accepted the file.
            intake.Photos.append(TMakerPhoto{.Path = info.absoluteFilePath(), .Bytes = info.size(), .Facts = PhotoFactsOf(path)});
            intake.Thumbnails.append(thumbnail);
        } else {
            intake.Refused.append({path, fault});
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList inFolder;
            // Folders are searched through all their subfolders, and only file names matching
            // PhotoNamePatterns are taken. Other files in a folder are skipped without a refusal.
            QDirIterator it(path, PhotoNamePatterns(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                inFolder.append(it.next());
            // Files are ordered by their whole path, so the photos of each subfolder stay together
            // in natural order.
            std::sort(inFolder.begin(), inFolder.end(), NaturalLess);
            for (const QString& file : inFolder)
                consider(file);
        } else {
            // A path given by itself is checked whatever its extension; only a decode fault
            // refuses it.
            consider(path);
        }
    }
    return intake;
}

QStringList TMakerDocument::InsertPhotos(QList<TMakerPhoto> photos, int row)
{
    QStringList left;
    // room never goes below zero, even if the list already holds more than MaxAlbumPhotos photos.
    // For example, with room for 2 and 5 photos given, the paths of the last 3 are returned and
    // only the first 2 are inserted.
    const qsizetype room = std::max<qsizetype>(0, qsizetype(MaxAlbumPhotos) - m_photos.size());
    for (qsizetype i = room; i < photos.size(); ++i)
        left.append(photos[i].Path);
    if (photos.size() > room)
        photos.resize(room);
    if (!photos.isEmpty()) {
        // A row outside 0..size, including -1, appends at the end.
        if (row < 0 || row > m_photos.size())
            row = int(m_photos.size());
        const QString text = photos.size() == 1 ? tr("Add photo") : tr("Add %n photos", nullptr, int(photos.size()));
        // All the photos go in as one command, so a single undo takes the whole batch back out.
        m_undo.push(new TInsertPhotosCommand(this, row, std::move(photos), text));
    }
    return left;
}

QStringList TMakerDocument::AddPhotos(const QStringList& paths, int row)
{
    TIntake intake = Examine(paths);
    // Thumbnails are cached before the insert, so the new rows show them at once instead of the
    // placeholder.
    KeepThumbnails(intake);
    QStringList refused;
    for (const TRefusal& r : intake.Refused)
        refused.append(r.Path);
    // Refused paths come first, then the paths with no room left; each path appears once.
    return refused + InsertPhotos(std::move(intake.Photos), row);
}

void TMakerDocument::KeepThumbnails(const TIntake& intake)
{
    // Both bounds are checked, so lists of different lengths cannot be read past their ends.
    for (qsizetype i = 0; i < intake.Photos.size() && i < intake.Thumbnails.size(); ++i)
        if (!intake.Thumbnails[i].isNull())
            SetThumbnail(intake.Photos[i].Path, intake.Thumbnails[i]);
}

QString TMakerDocument::NoRoomReason() { return tr("no room: an album holds at most 65,535 photos"); }

void TMakerDocument::RemovePhotos(QList<int> rows, const QString& text)
{
    // Duplicates are dropped and rows out of range are silently left out. The remaining rows still
    // go, unlike MovePhotos, where any bad row cancels the whole move.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= m_photos.size(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    // A caller's text names the undo entry; otherwise it is counted from the rows.
    m_undo.push(new TRemovePhotosCommand(this, rows,
                                         !text.isEmpty()    ? text
                                         : rows.size() == 1 ? tr("Remove photo")
                                                            : tr("Remove %n photos", nullptr, int(rows.size()))));
}

void TMakerDocument::MovePhotos(QList<int> rows, int row)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int n = int(m_photos.size());
    // A single row out of range cancels the whole move.
    if (rows.isEmpty() || rows.front() < 0 || rows.back() >= n)
        return;
    // row is the position, in the current numbering, before which the moved photos land; n means
    // after the last photo.
    row = std::clamp(row, 0, n);
    QList<int> order, moved, rest;
    QList<bool> isMoved(n, false);
    for (int r : rows)
        isMoved[r] = true;
    int insertAt = 0; // position in `rest` where the moved photos go
    // For example, n=5, rows {1,3} and row=3 give rest [0,2,4], moved [1,3] and insertAt 2, so the
    // order is [0,2,1,3,4]. If row is itself a moved photo, insertAt is still taken at that point.
    for (int r = 0; r < n; ++r) {
        if (r == row)
            insertAt = int(rest.size());
        (isMoved[r] ? moved : rest).append(r);
    }
    if (row == n)
        insertAt = int(rest.size());
    order = rest.mid(0, insertAt) + moved + rest.mid(insertAt);
    QList<int> identity(n);
    std::iota(identity.begin(), identity.end(), 0);
    // A drop that leaves every photo where it was adds no undo entry.
    if (order != identity)
        PushPermutation(order, rows.size() == 1 ? tr("Move photo") : tr("Move %n photos", nullptr, int(rows.size())));
}

// Unlike MovePhotos, first is the index the first moved photo has after the move, and the moved
// photos end up side by side in ascending order of their old rows.
int TMakerDocument::PlacePhotos(QList<int> rows, int first)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int n = int(m_photos.size());
    if (rows.isEmpty() || rows.front() < 0 || rows.back() >= n)
        return -1;
    // first is clamped so the block fits. For example, n=5, rows {0,1} and first=10 become
    // first=3, rest [2,3,4] and the order [2,3,4,0,1]. The clamped value is returned, or -1 when
    // the rows are bad.
    first = std::clamp(first, 0, n - int(rows.size()));
    QList<int> rest;
    QList<bool> isMoved(n, false);
    for (int r : rows)
        isMoved[r] = true;
    for (int r = 0; r < n; ++r)
        if (!isMoved[r])
            rest.append(r);
    PushPermutation(rest.mid(0, first) + rows + rest.mid(first),
                    rows.size() == 1 ? tr("Move photo") : tr("Move %n photos", nullptr, int(rows.size())));
    return first;
}

void TMakerDocument::SortByName() { PushPermutation(NaturalOrder(m_photos), tr("Sort by name")); }

void TMakerDocument::SortByDateTaken()
{
    // Starting from name order, the stable sort keeps photos that have the same date, or no date,
    // in name order.
    const QList<int> byName = NaturalOrder(m_photos);
    QList<QDateTime> taken(m_photos.size());
    // The date is read from each file's EXIF data every time this runs.
    for (qsizetype i = 0; i < m_photos.size(); ++i)
        taken[i] = ExifDateTaken(m_photos[i].Path);
    QList<int> order = byName;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Photos with a date come before those without; two photos without a date count as equal.
        if (taken[a].isValid() != taken[b].isValid())
            return taken[a].isValid();
        return taken[a].isValid() && taken[a] < taken[b];
    });
    PushPermutation(order, tr("Sort by date taken"));
}

// newOrder[i] is the current row of the photo that moves to position i. An order that changes
// nothing pushes no command.
void TMakerDocument::PushPermutation(const QList<int>& newOrder, const QString& text)
{
    for (qsizetype i = 0; i < newOrder.size(); ++i)
        if (newOrder[i] != i) {
            m_undo.push(new TPermutePhotosCommand(this, newOrder, text));
            return;
        }
}

void TMakerDocument::SetSettings(const TMakerSettings& settings, TField field)
{
    // Setting equal values adds no undo entry.
    if (settings == m_settings)
        return;
    // One name for each field, in TField's order.
    static constexpr const char* names[] = {"",
                                            QT_TR_NOOP("Change title"),
                                            QT_TR_NOOP("Change description"),
                                            QT_TR_NOOP("Change interval"),
                                            QT_TR_NOOP("Change photo order"),
                                            QT_TR_NOOP("Change transitions"),
                                            QT_TR_NOOP("Change transition order"),
                                            QT_TR_NOOP("Change music"),
                                            QT_TR_NOOP("Change photo size"),
                                            QT_TR_NOOP("Change fitting to the music")};
    static_assert(std::size(names) == fLastField + 1, "a field without a name");
    // fNone has the empty first entry in names and gets the general text instead.
    const QString text = field == fNone ? tr("Change settings") : tr(names[field]);
    m_undo.push(new TSetSettingsCommand(this, m_settings, settings, field, text));
}

void TMakerDocument::SetPhotoHold(QList<int> rows, uint32_t holdMs)
{
    ChangePhotoShows(std::move(rows), [holdMs](TShowPhoto& show, int) { show.HoldMs = holdMs; }, tr("Change photo time"));
}

void TMakerDocument::SetPhotoCaption(QList<int> rows, const QString& text)
{
    std::string utf8 = text.toStdString();
    // The cut must not split a multi-byte UTF-8 character. For example, with a limit of 5 and
    // "abcdé", where é takes bytes 4 and 5, byte 5 is a continuation byte (10xxxxxx), so cut steps
    // back to 4 and "abcd" is kept.
    if (utf8.size() > MaxCaptionBytes) {
        size_t cut = MaxCaptionBytes;
        while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80)
            --cut; // at a character's start
        utf8.resize(cut);
    }
    ChangePhotoShows(std::move(rows), [&utf8](TShowPhoto& show, int) { show.Caption.Text = utf8; }, tr("Change caption"));
}

void TMakerDocument::SetPhotoMotionKind(QList<int> rows, TMotionKind kind, QSize screen)
{
    // The rectangles a custom motion starts from, for the photos that have none yet.
    QHash<int, std::pair<TShowRect, TShowRect>> fresh;
    // Only photos switched to Custom that have neither rectangle yet get new ones. Rectangles
    // already drawn are kept, so switching the kind away and back does not lose them.
    if (kind == TMotionKind::Custom)
        for (const int row : rows) {
            if (row < 0 || row >= m_photos.size())
                continue;
            const TPhotoMotion& m = m_photos[row].Show.Motion;
            const QSize size = UprightSize(row);
            if (m.From.W > 0 || m.To.W > 0 || size.isEmpty())
                continue;
            const double pw = size.width(), ph = size.height();
            // From is the largest frame with the screen's shape, centred in the photo; with no
            // screen size it has the photo's own shape and covers the whole photo.
            const double aspect = screen.isEmpty() ? pw / ph : double(screen.width()) / screen.height();
            // For example, a 4000x3000 photo on a 1920x1080 screen gives w=4000, h=2250, x=0,
            // y=375. To is the middle two thirds of that frame: {667, 750, 2667, 1500} after
            // rounding.
            const double w = std::min(pw, ph * aspect), h = std::min(ph, pw / aspect);
            const double x = (pw - w) / 2, y = (ph - h) / 2;
            auto whole = [](double x, double y, double w, double h) {
                return TShowRect{uint32_t(std::lround(x)), uint32_t(std::lround(y)), uint32_t(std::lround(w)),
                                 uint32_t(std::lround(h))};
            };
            fresh.insert(row, {whole(x, y, w, h), whole(x + w / 6, y + h / 6, w * 2 / 3, h * 2 / 3)});
        }
    // Rows skipped above still reach ChangePhotoShows, where any row out of range cancels the
    // whole change.
    ChangePhotoShows(
        rows,
        [&](TShowPhoto& show, int row) {
            show.Motion.Kind = kind;
            if (const auto it = fresh.constFind(row); it != fresh.constEnd())
                std::tie(show.Motion.From, show.Motion.To) = *it;
        },
        tr("Change motion"), false);
}

void TMakerDocument::SetPhotoEasing(QList<int> rows, TEasing easing)
{
    ChangePhotoShows(rows, [easing](TShowPhoto& show, int) { show.Motion.Easing = easing; }, tr("Change easing"),
                     false);
}

void TMakerDocument::SetPhotoMotionRects(int row, const TShowRect& from, const TShowRect& to)
{
    // Setting the rectangles also makes the motion Custom, so they take effect even if another
    // kind was chosen.
    ChangePhotoShows(
        {row},
        [&](TShowPhoto& show, int) {
            show.Motion.Kind = TMotionKind::Custom;
            show.Motion.From = from;
            show.Motion.To = to;
        },
        tr("Move the motion's rectangles"), false);
}

void TMakerDocument::SetPhotoCaptionPlace(QList<int> rows, TCaptionPlace place)
{
    ChangePhotoShows(rows, [place](TShowPhoto& show, int) { show.Caption.Place = place; }, tr("Change caption place"),
                     false);
}

void TMakerDocument::SetPhotoCaptionSize(QList<int> rows, uint16_t permille)
{
    // Out-of-range sizes are clamped to MinCaptionPermille..MaxCaptionPermille, not refused.
    permille = std::clamp(permille, MinCaptionPermille, MaxCaptionPermille);
    ChangePhotoShows(rows, [permille](TShowPhoto& show, int) { show.Caption.SizePermille = permille; },
                     tr("Change caption size"));
}

QSize TMakerDocument::UprightSize(int row) const
{
    if (row < 0 || row >= m_photos.size())
        return {};
    const TMakerPhoto& p = m_photos[row];
    // Photos read back from an album have no facts kept: their headers are read now.
    const TPhotoFacts facts = p.Facts.Width > 0 ? p.Facts : PhotoFactsOf(p.Path);
    return QSize(facts.Width, facts.Height);
}

void TMakerDocument::ChangePhotoShows(QList<int> rows, const std::function<void(TShowPhoto&, int row)>& change,
                                      const QString& text, bool merges)
{
    // rows, before and after stay parallel in sorted order; this is the order the command receives
    // them in.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<TShowPhoto> before, after;
    bool changes = false;
    for (const int row : rows) {
        // A single row out of range cancels the whole change, with nothing pushed.
        if (row < 0 || row >= m_photos.size())
            return;
        before.append(m_photos[row].Show);
        after.append(m_photos[row].Show);
        change(after.back(), row);
        changes = changes || before.back() != after.back();
    }
    // Only a change that alters at least one photo's show settings adds an undo entry.
    if (changes)
        m_undo.push(new TSetPhotoShowsCommand(this, std::move(rows), std::move(before), std::move(after), text, merges));
}

void TMakerDocument::Clear()
{
    beginResetModel();
    m_photos.clear();
    endResetModel();
    m_settings = TMakerSettings();
    // Clearing the undo stack makes the new state clean, and the history cannot reach into the
    // document that was replaced.
    m_undo.clear();
    m_fileName.clear();
    // This drops the temporary folder an opened album's parts were copied into.
    m_openedFiles.reset();
    m_musicName.clear();
    m_musicNameFor.clear();
    emit PhotosChanged();
    emit SettingsChanged();
}

void TMakerDocument::OpenAlbum(const QString& path)
{
    const std::string file = path.toStdString();
    TAlbumContents album;
    std::unique_ptr<TAlbumFile> source;
    // The album is read and every part is copied out before Clear runs, so any failure throws
    // EAuthoringError and leaves the current document as it was.
    try {
        source = std::make_unique<TAlbumFile>(file);
        album = ReadAlbum(*source);
    } catch (const EAlbumError& e) {
        throw EAuthoringError(e.what());
    }
    if (!album.Opened)
        throw EAuthoringError(file + " holds no album");
    // The folder is kept in m_openedFiles until the next Clear, because the copied photos and
    // music are used by their paths.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quillane-maker-XXXXXX");
    if (!folder->isValid())
        throw EAuthoringError("cannot make a folder for the album's photos in " + QDir::tempPath().toStdString());
    // Each part is copied into a file of its own, so the album is then edited like any
    // other set of photos, and saving over the album itself stays safe.
    auto copyOut = [&](uint32_t offset, uint32_t size, const QString& name) {
        std::vector<uint8_t> bytes;
        try {
            // A part whose name starts with "music" is described as the music in read errors;
            // every other part is described as a photo.
            bytes = source->ReadExact(offset, size, name.startsWith("music") ? "the music" : "a photo");
        } catch (const EAlbumError& e) {
            throw EAuthoringError(e.what());
        }
        const QString out = folder->filePath(name);
        TAtomicFile f(out.toStdString());
        f.Write(bytes.data(), bytes.size());
        f.Commit();
        return out;
    };
    QList<TMakerPhoto> photos;
    for (size_t i = 0; i < album.Photos.size(); ++i) {
        const TPhotoEntry& e = album.Photos[i];
        // Copies are named by their place in the album, zero-padded, so their names sort in album
        // order. Without a show section, each photo gets default show settings.
        photos.append(TMakerPhoto{copyOut(e.Offset, e.Size, QString::asprintf("page-%05zu.jpg", i)), e.Size,
                                  album.Show ? album.Show->Photos[i] : TShowPhoto{}});
    }
    TMakerSettings settings;
    settings.Title = QString::fromStdString(AlbumTextToUtf8(album.TitleBytes));
    settings.Description = QString::fromStdString(AlbumTextToUtf8(album.DescriptionBytes));
    settings.IntervalMs = album.Header.Interval;
    settings.PhotoOrder = album.Header.PhotoOrder;
    settings.EffectOrder = album.Header.EffectOrder;
    settings.Effects.clear();
    for (int i = 0; i < album.Header.EffectCount; ++i)
        settings.Effects.append(album.Header.Effects[i]);
    // FitToMusic comes from the show section; an album without one opens with it off.
    settings.FitToMusic = album.Show && album.Show->FitToMusic;
    QString musicName;
    if (album.Header.MusicSize > 0) {
        const std::string ext = MusicExtOf(album.Header);
        settings.MusicPath =
            copyOut(album.Header.MusicOffset, album.Header.MusicSize, "music" + QString::fromStdString(ext));
        // A music name is kept only if the show section has one. m_musicNameFor then ties it to
        // the copied music path, so MusicName and Plan use it only while that music stays chosen.
        if (album.Show)
            musicName = QString::fromStdString(album.Show->MusicName);
    }
    Clear();
    m_openedFiles = std::move(folder);
    beginResetModel();
    m_photos = photos;
    endResetModel();
    m_settings = settings;
    m_musicName = musicName;
    m_musicNameFor = musicName.isEmpty() ? QString() : settings.MusicPath;
    m_fileName = QFileInfo(path).absoluteFilePath();
    emit PhotosChanged();
    emit SettingsChanged();
}

TAlbumPlan TMakerDocument::PlanFrom(const std::string& player, int first) const
{
    // Only the path list is turned, so that playback starts at row first. For example, 5 photos
    // and first=2 give the order 2, 3, 4, 0, 1; 0 or a first out of range leaves the order as it
    // is.
    TAlbumPlan plan = Plan(player);
    if (first > 0 && size_t(first) < plan.Photos.size())
        std::rotate(plan.Photos.begin(), plan.Photos.begin() + first, plan.Photos.end());
    return plan;
}

TAlbumPlan TMakerDocument::Plan(const std::string& player) const
{
    TAlbumPlan plan;
    plan.Player = player;
    for (const TMakerPhoto& p : m_photos)
        plan.Photos.push_back(p.Path.toStdString());
    plan.Title = m_settings.Title.toStdString();
    plan.Description = m_settings.Description.toStdString();
    // The interval is clamped to 0..65535 to fit the 16-bit field; larger values become 65535.
    plan.Interval = uint16_t(std::clamp(m_settings.IntervalMs, 0, 65535));
    plan.PhotoOrder = m_settings.PhotoOrder;
    plan.EffectOrder = m_settings.EffectOrder;
    plan.Effects.assign(m_settings.Effects.begin(), m_settings.Effects.end());
    plan.MusicPath = m_settings.MusicPath.toStdString();
    plan.PhotoSize = m_settings.PhotoSize;
    // Names left empty are filled from the files' own by CreateAlbum.
    TShowSection& show = plan.Show.emplace();
    // Fitting to the music is written only when music is chosen.
    show.FitToMusic = m_settings.FitToMusic && !m_settings.MusicPath.isEmpty();
    if (!m_musicNameFor.isEmpty() && m_settings.MusicPath == m_musicNameFor)
        show.MusicName = m_musicName.toStdString();
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        show.Photos.push_back(m_photos[i].Show);
        // Rectangles are drawn on the photo as it is; a photo the album scales down
        // takes them scaled with it.
        TPhotoMotion& motion = show.Photos.back().Motion;
        // Only custom rectangles depend on the photo's pixel size; the other motion kinds are
        // written as they are.
        if (motion.Kind == TMotionKind::Custom && !m_settings.PhotoSize.Original()) {
            const QSize size = UprightSize(int(i));
            if (!size.isEmpty())
                motion = MotionInside(motion, size.width(), size.height(), m_settings.PhotoSize);
        }
    }
    return plan;
}

TAlbumDraft TMakerDocument::Draft() const
{
    // The album's music name goes into the draft only while its music is still the chosen one.
    const bool ownName = !m_musicNameFor.isEmpty() && m_settings.MusicPath == m_musicNameFor;
    return {m_photos, m_settings, m_fileName, ownName ? m_musicName : QString(), QDateTime::currentDateTime()};
}

QStringList TMakerDocument::RestoreDraft(const TAlbumDraft& draft)
{
    QStringList gone;
    QList<TMakerPhoto> photos;
    for (const TMakerPhoto& p : draft.Photos) {
        // Photos whose files are gone are left out and their paths returned, together with a
        // missing music path.
        if (QFileInfo(p.Path).isFile())
            photos.append(p);
        else
            gone.append(p.Path);
    }
    TMakerSettings settings = draft.Settings;
    if (!settings.MusicPath.isEmpty() && !QFileInfo(settings.MusicPath).isFile()) {
        gone.append(settings.MusicPath);
        settings.MusicPath.clear();
    }
    Clear();
    beginResetModel();
    // Photos beyond MaxAlbumPhotos are dropped without being listed in gone.
    m_photos = photos.mid(0, qsizetype(MaxAlbumPhotos));
    endResetModel();
    m_settings = settings;
    m_fileName = draft.FileName;
    m_musicName = draft.MusicName;
    m_musicNameFor = draft.MusicName.isEmpty() ? QString() : settings.MusicPath;
    // resetClean leaves no clean state on the stack, so the restored document counts as unsaved
    // until MarkSaved.
    m_undo.resetClean(); // what was taken up is not saved anywhere yet
    emit PhotosChanged();
    emit SettingsChanged();
    return gone;
}

void TMakerDocument::MarkSaved(const QString& path)
{
    m_fileName = QFileInfo(path).absoluteFilePath();
    // setClean signals only if the clean state changes, so SettingsChanged is sent here as well,
    // for the new file name.
    m_undo.setClean();
    emit SettingsChanged();
}

uint64_t TMakerDocument::EstimatedBytes(uint64_t playerBytes) const
{
    // The sum is the player's size, the album's fixed tail for these counts and text lengths, the
    // show section, each photo as it will be stored, and the music file.
    uint64_t total = playerBytes + AlbumTailSize(size_t(m_photos.size()), size_t(m_settings.Title.toUtf8().size()),
                                                 size_t(m_settings.Description.toUtf8().size()));
    // The show section as it will be written, names and all.
    TShowSection show = *Plan({}).Show;
    for (qsizetype i = 0; i < m_photos.size(); ++i)
        if (show.Photos[size_t(i)].Name.empty())
            show.Photos[size_t(i)].Name = ShownName(m_photos[i].Path.toStdString());
    if (show.MusicName.empty())
        show.MusicName = ShownName(m_settings.MusicPath.toStdString());
    // A show section that cannot be serialized adds nothing to the total.
    try {
        total += SerializeShowSection(show).size();
    } catch (const EShowSectionError&) {
        // Saving says what is wrong; the estimate leaves the section out.
    }
    for (const TMakerPhoto& p : m_photos)
        total += EstimatedPhotoBytes(p.Facts, uint64_t(p.Bytes), m_settings.PhotoSize);
    if (!m_settings.MusicPath.isEmpty())
        total += uint64_t(QFileInfo(m_settings.MusicPath).size());
    return total;
}

void TMakerDocument::SetThumbnail(const QString& path, const QImage& image)
{
    // Thumbnails are keyed by path, so a file in several rows shares one image, and a later image
    // for the same path replaces the earlier one.
    m_thumbnails.insert(path, image);
    // Thumbnails arrive by the hundred: one repaint of the grid for each batch.
    if (!m_refreshPending) {
        m_refreshPending = true;
        // Every thumbnail arriving within 40 ms of the first one is covered by one dataChanged
        // signal over all rows.
        QTimer::singleShot(40, this, [this] {
            m_refreshPending = false;
            if (!m_photos.isEmpty())
                emit dataChanged(index(0), index(int(m_photos.size()) - 1), {Qt::DecorationRole});
        });
    }
}

void TMakerDocument::ApplyInsert(int row, const QList<TMakerPhoto>& photos)
{
    // row must lie in 0..rowCount; InsertPhotos makes sure of this before pushing.
    beginInsertRows({}, row, row + int(photos.size()) - 1);
    for (qsizetype i = 0; i < photos.size(); ++i)
        m_photos.insert(row + i, photos[i]);
    endInsertRows();
    emit PhotosChanged();
}

QList<TMakerPhoto> TMakerDocument::ApplyRemove(int row, int count)
{
    beginRemoveRows({}, row, row + count - 1);
    // Returns the removed photos in their order.
    QList<TMakerPhoto> removed = m_photos.mid(row, count);
    m_photos.remove(row, count);
    endRemoveRows();
    emit PhotosChanged();
    return removed;
}

void TMakerDocument::ApplyPermutation(const QList<int>& newOrder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> whereNow(newOrder.size());
    // whereNow inverts newOrder. For example, newOrder [2,0,1] gives whereNow [1,2,0], so the
    // photo that was at row 0 is now at row 1.
    for (qsizetype i = 0; i < newOrder.size(); ++i)
        whereNow[newOrder[i]] = int(i);
    QList<TMakerPhoto> photos(m_photos.size());
    for (qsizetype i = 0; i < newOrder.size(); ++i)
        photos[i] = m_photos[newOrder[i]];
    m_photos = photos;
    // Persistent indexes, such as a view's selection and current item, are moved along with their
    // photos instead of staying on row numbers.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& idx : before)
        after.append(index(whereNow[idx.row()]));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit PhotosChanged();
}

void TMakerDocument::ApplySettings(const TMakerSettings& settings)
{
    m_settings = settings;
    emit SettingsChanged();
}

void TMakerDocument::ApplyPhotoShows(const QList<int>& rows, const QList<TShowPhoto>& shows)
{
    // rows[i] is given shows[i]; only the display role is reported as changed for each row.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_photos[rows[i]].Show = shows[i];
        emit dataChanged(index(rows[i]), index(rows[i]), {Qt::DisplayRole});
    }
    emit PhotoShowChanged();
}

int TMakerDocument::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_photos.size()); }

QVariant TMakerDocument::data(const QModelIndex& index, int role) const
{
    // A negative row gives an invalid index, so the two checks cover every row outside the list.
    if (!index.isValid() || index.row() >= m_photos.size())
        return {};
    const TMakerPhoto& p = m_photos[index.row()];
    switch (role) {
    // Shown numbers are 1-based and follow the row, so each one changes whenever photos move.
    case Qt::DisplayRole: return QString::number(index.row() + 1) + ". " + DisplayName(p);
    case Qt::ToolTipRole: return QDir::toNativeSeparators(p.Path);
    case Qt::DecorationRole: {
        const auto it = m_thumbnails.constFind(p.Path);
        return it == m_thumbnails.constEnd() ? m_placeholder : *it;
    }
    case Qt::SizeHintRole: return CellSize();
    // UserRole gives the absolute path as stored, without native separators.
    case Qt::UserRole: return p.Path;
    default: return {};
    }
}

Qt::ItemFlags TMakerDocument::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Drop-enabled too: a drop on a photo puts the dragged ones before it.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions TMakerDocument::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

QStringList TMakerDocument::mimeTypes() const { return {RowsMime, "text/uri-list"}; }

QMimeData* TMakerDocument::mimeData(const QModelIndexList& indexes) const
{
    QStringList rows;
    // Rows go out as comma-separated decimal numbers, which dropMimeData reads back.
    for (const QModelIndex& i : indexes)
        rows.append(QString::number(i.row()));
    auto* data = new QMimeData;
    data->setData(RowsMime, rows.join(',').toLatin1());
    return data;
}

bool TMakerDocument::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    // Rows dragged from this list and file URLs from elsewhere are both accepted, whatever the
    // drop action.
    return data->hasFormat(RowsMime) || data->hasUrls();
}

bool TMakerDocument::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    // A drop on a photo takes that photo's row, so the dropped items go before it.
    if (parent.isValid())
        row = parent.row();
    if (row < 0)
        row = int(m_photos.size());
    if (data->hasFormat(RowsMime)) {
        QList<int> rows;
        for (const QByteArray& r : data->data(RowsMime).split(','))
            rows.append(r.toInt());
        MovePhotos(rows, row);
        // The view must not remove the dragged rows itself: the move is done.
        return false;
    }
    QStringList paths;
    // Only local files are taken; other URLs are ignored.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    // Adding the files is left to whoever handles FilesDropped, with the row they should go to.
    // True is returned even when no local file was dropped.
    emit FilesDropped(paths, row);
    return true;
}
