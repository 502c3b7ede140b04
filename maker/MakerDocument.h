#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "AlbumCreator.h"
#include "MakerSettings.h"
#include "ShowSection.h"
#include "PhotoSource.h"

struct TAlbumDraft;

struct TMakerPhoto {
    QString Path;
    qint64 Bytes = 0;
    // The photo's own show settings (hold time, motion, caption) and the name it had
    // when it was first added: kept in the album's show section. An empty name is the
    // file's own (a photo added here); a photo read back from an album has the stored one.
    TShowPhoto Show;
    TPhotoFacts Facts; // from its headers, for the size estimate; unknown: stored as it is
};

// The name the maker shows for a photo: its original name, else its file's.
QString DisplayName(const TMakerPhoto& photo);

// The album being made: the photo list (a list model for the grid), the settings, and
// the undo stack through which every edit of either goes. The raw Apply* functions are
// for the undo commands only; everything else calls the editing functions.
//
// An album opened for editing has its photos and music copied into a private folder
// that lives as long as the document.
class TMakerDocument : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TMakerDocument(QObject* parent = nullptr);
    ~TMakerDocument() override;

    const QList<TMakerPhoto>& Photos() const { return m_photos; }
    const TMakerSettings& Settings() const { return m_settings; }
    QUndoStack* UndoStack() { return &m_undo; }
    QString FileName() const { return m_fileName; }
    bool Modified() const { return !m_undo.isClean(); }
    // The music's name to show: its original one for music read back from an album.
    QString MusicName() const;

    // The photo files among `paths`, told by their contents (folders are searched for
    // PhotoNamePatterns, sorted by name), each with its thumbnail, and the files
    // refused, each with what is wrong (PhotoCheck's words: "is empty", "is cut short").
    // Every photo is decoded whole for its thumbnail, which tells whether it decodes
    // whole. Only reads files, so it may run on any thread: the window does it on a
    // worker.
    struct TRefusal {
        QString Path;
        QString Reason;
    };
    struct TIntake {
        QList<TMakerPhoto> Photos;
        QList<QImage> Thumbnails; // of Photos, one each
        QList<TRefusal> Refused;
    };
    static TIntake Examine(const QStringList& paths);
    // The names photo files have, for searching folders and for the file dialog.
    static QStringList PhotoNamePatterns();
    // Why InsertPhotos left a photo out.
    static QString NoRoomReason();

    // Edits, each one undoable step.
    // Adds examined photos at `row` (-1: the end), as many as the album has room for;
    // returns the photos left out for want of room.
    QStringList InsertPhotos(QList<TMakerPhoto> photos, int row = -1);
    // Examine, then InsertPhotos with the thumbnails kept; returns every file refused.
    QStringList AddPhotos(const QStringList& paths, int row = -1);
    // Keeps the thumbnails the intake decoded, so they are not decoded again.
    void KeepThumbnails(const TIntake& intake);
    // `text` names the step in the Edit menu; empty: "Remove photo(s)".
    void RemovePhotos(QList<int> rows, const QString& text = {});
    // Moves the photos at `rows` (in their present order) to stand before `row`.
    void MovePhotos(QList<int> rows, int row);
    // Moves the photos at `rows` together, in their present order, so that the first of
    // them stands at row `first` (clamped: they stay within the album); returns where
    // the first now stands. The keyboard's moves: one place, one grid row, either end.
    int PlacePhotos(QList<int> rows, int first);
    void SortByName();
    void SortByDateTaken(); // photos without a date last, by name
    // `field` merges consecutive changes of one field (typing a title) into one step.
    enum TField { fNone = -1, fTitle = 1, fDescription, fInterval, fPhotoOrder, fEffects, fEffectOrder, fMusic, fPhotoSize, fFitToMusic,
                  fLastField = fFitToMusic };
    void SetSettings(const TMakerSettings& settings, TField field = fNone);
    // The hold time of the photos at `rows` (ms; 0: the album's interval), one step;
    // consecutive changes to the same photos (typing) merge.
    void SetPhotoHold(QList<int> rows, uint32_t holdMs);
    // The caption text of the photos at `rows` (shown as it is; empty: none), cut to the
    // longest caption an album keeps; place and size stay. One step; typing merges.
    void SetPhotoCaption(QList<int> rows, const QString& text);
    // The motion of the photos at `rows`, one step each. A photo turned to a custom
    // motion that has no rectangles yet gets for its start the largest rectangle of the
    // screen's proportions that the photo fills (the whole photo without a screen) and
    // the middle two thirds of that for its end, so it moves at once and can be dragged
    // from there.
    void SetPhotoMotionKind(QList<int> rows, TMotionKind kind, QSize screen = {});
    void SetPhotoEasing(QList<int> rows, TEasing easing);
    // A custom motion's rectangles (in the photo's upright pixels) for the photo at `row`.
    void SetPhotoMotionRects(int row, const TShowRect& from, const TShowRect& to);
    void SetPhotoCaptionPlace(QList<int> rows, TCaptionPlace place);
    // In thousandths of the screen's height, clamped to what an album keeps; typing merges.
    void SetPhotoCaptionSize(QList<int> rows, uint16_t permille);
    // The photo's upright size in pixels, from its headers; empty when they do not read.
    QSize UprightSize(int row) const;

    // Empties the document (not undoable).
    void Clear();
    // Reads an album back for editing; EAuthoringError with a message for the user.
    void OpenAlbum(const QString& path);
    // What CreateAlbum needs to write this album with the given player. It always has a
    // show section, so that the photos' and the music's names come back on reopening.
    TAlbumPlan Plan(const std::string& player) const;
    // The same album to try out from photo `first` on (out of range: the first): the
    // photos go round so that it comes first and each keeps its neighbours, so the show
    // goes on from there in either order as it would in the album itself.
    TAlbumPlan PlanFrom(const std::string& player, int first) const;
    // The document as it stands, to be kept against a crash.
    TAlbumDraft Draft() const;
    // Takes up a draft (not undoable; the album is then unsaved): the photos and music
    // that are still there. Returns the files that are gone, left out.
    QStringList RestoreDraft(const TAlbumDraft& draft);
    // After a successful write to `path`: that is now the document's file, unmodified.
    void MarkSaved(const QString& path);
    // The album's size as `create` would write it: exact for sRGB JPEGs stored as they
    // are, estimated for photos to be converted or scaled (EstimatedPhotoBytes).
    uint64_t EstimatedBytes(uint64_t playerBytes) const;

    // Thumbnails shown in the grid; a photo without one shows a placeholder.
    void SetThumbnail(const QString& path, const QImage& image);
    QImage Thumbnail(const QString& path) const { return m_thumbnails.value(path); }
    static QSize ThumbnailBox() { return QSize(160, 120); }
    static QSize CellSize() { return ThumbnailBox() + QSize(40, 40); } // a thumbnail and its name

    // Raw changes, for the undo commands.
    void ApplyInsert(int row, const QList<TMakerPhoto>& photos);
    QList<TMakerPhoto> ApplyRemove(int row, int count);
    // newOrder[i] is the present row of the photo that goes to row i.
    void ApplyPermutation(const QList<int>& newOrder);
    void ApplySettings(const TMakerSettings& settings);
    // shows[i] becomes the show settings of the photo at rows[i].
    void ApplyPhotoShows(const QList<int>& rows, const QList<TShowPhoto>& shows);

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    void SettingsChanged();
    void PhotosChanged();
    // A photo's own show settings changed (hold time, motion, caption).
    void PhotoShowChanged();
    // Files dropped from outside, to be examined and inserted at `row`.
    void FilesDropped(const QStringList& paths, int row);

private:
    // One undoable step that changes the show settings of the photos at `rows`.
    // `merges`: consecutive changes to the same photos by one field (typing) are one step.
    void ChangePhotoShows(QList<int> rows, const std::function<void(TShowPhoto&, int row)>& change, const QString& text,
                          bool merges = true);
    void PushPermutation(const QList<int>& newOrder, const QString& text);

    QList<TMakerPhoto> m_photos;
    TMakerSettings m_settings;
    QUndoStack m_undo;
    QString m_fileName;
    QHash<QString, QImage> m_thumbnails;
    QImage m_placeholder;
    bool m_refreshPending = false;
    std::unique_ptr<QTemporaryDir> m_openedFiles;
    // The music's original name, read from an opened album, for as long as the music
    // is the one copied out of it.
    QString m_musicName;
    QString m_musicNameFor;
};
