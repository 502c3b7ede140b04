#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "MakerDocument.h"

class IMediaDevice;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QProcess;
class TPhotoGrid;
class TPhotoIntake;
class TDraftKeeper;
class TSaveJob;
class TShowSettingsPanel;
class TMotionEditor;
class TThumbnailLoader;
class TTransitionPreview;

// The album maker's window: the photo grid, the selected photo large, the settings, and
// saving, trying and opening albums. Everything the user changes goes through the
// document's undo stack; the window only mirrors the document.
class TMakerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMakerWindow(QWidget* parent = nullptr);
    // Keeps its draft against a crash in `recoveryFolder` instead of beside the settings.
    explicit TMakerWindow(const QString& recoveryFolder, QWidget* parent = nullptr);
    ~TMakerWindow() override;

    // At the start: offers the album a maker left when it stopped without closing, if
    // any, and takes it up when the user wants it (photos gone meanwhile are named).
    // Returns whether it was taken up. A draft that cannot be read is said and dropped.
    bool OfferRecovery();

    TMakerDocument* Document() { return m_doc; }
    // What the command line names: one album opens it, photos start a new album.
    void OpenArguments(const QStringList& paths);
    // Examined on a worker; they appear in the grid when that is done.
    void AddPhotos(const QStringList& paths, int row = -1);
    bool OpenAlbum(const QString& path);
    // Writes the album to `path` in the background; `then` runs after a success.
    void SaveTo(const QString& path, std::function<void()> then = {});
    bool Saving() const { return m_job != nullptr; }
    // Exports the album as it stands as a video to `path` (.mp4, .webm, or .mkv
    // lossless) in the background, with the save's progress bar; `then` runs after a
    // success. Cancelled or failed, no file is left at `path`.
    void ExportVideoTo(const QString& path, std::function<void()> then = {});
    // The same as one web page for browsers and phones (.html), its photos at the
    // album's photo size.
    void ExportWebPageTo(const QString& path, std::function<void()> then = {});

public slots:
    void Save();
    void SaveAs();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dropped anywhere in the window (the hint, the settings, the empty grid) are
    // added, or opened when they are one album.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes the draft of an unsaved album, or removes it when nothing is left to lose.
    void KeepDraft();
    void BuildActions();
    void BuildWidgets();
    void RefreshSettings();
    void RefreshStatus();
    void RefreshTitle();
    void RefreshActions();
    void RefreshPreview();
    void ShowLarge();
    // The transition preview at a size that shows its pattern, following the list.
    void ShowLargePreview();
    void Edit(const std::function<void(TMakerSettings&)>& change, TMakerDocument::TField field);
    // Whether the current album may be dropped: unsaved changes are saved, discarded or
    // kept (false) as the user says. A save runs `then` once it has succeeded.
    bool MaybeSave(std::function<void()> then);
    void OpenFiles();
    // What a drop or Open names: one album is opened (after asking about unsaved
    // changes), anything else is added at `row` (-1: the end).
    void TakeFiles(const QStringList& paths, int row);
    // Whether a drag brings files, and which; for the window's own drop handling.
    bool AcceptFileDrag(QDropEvent* event) const;
    void AddFolder();
    // Writes the album as it stands, from the selected photo on, to a temporary folder
    // (m_playDir) in the background, then runs `then` with its path. False when nothing
    // was started.
    bool SaveTrial(std::function<void(const QString& album)> then);
    void Play();
    // The show from the selected photo in a window of the maker's own.
    void PreviewShow();
    void ExportVideo();
    void ExportWebPage();
    // Runs `job` with the progress bar and Cancel button in the status bar; the window
    // waits disabled. Once it is back, `end` gets whether the job succeeded; then a
    // failure is shown under the title `failure`, a cancel in the status bar.
    void RunJob(TSaveJob* job, const QString& format, const QString& failure, std::function<void(bool ok)> end);
    void ChooseMusic();
    void PlayMusic();
    void StopMusic();
    // The music's name, whether it plays (a sign beside it), and its buttons.
    void RefreshMusic();
    // The window's size and its splitters as the user left them.
    void RestoreLayout();
    void SaveLayout() const;
    // Inserts what the intake examined, or keeps it for the end of a job under way.
    void TakeExamined(const TMakerDocument::TIntake& intake, int row);
    // One dialog listing each file refused with what is wrong with it.
    void ReportRefused(const QList<TMakerDocument::TRefusal>& refused);
    static QList<TMakerDocument::TRefusal> NoRoom(const QStringList& left);
    // Ctrl+X takes the selected photos out (one step) and keeps them; Ctrl+V puts them
    // before the current photo (another step). Files a file manager copied are added.
    void CutPhotos();
    void PastePhotos();
    // Selects `count` photos from `first` on, the first current and in view.
    void SelectRows(int first, int count);
    QList<int> SelectedRows() const;
    QString RememberedFolder(const char* key) const;
    void RememberFolder(const char* key, const QString& fileOrFolder);

    TMakerDocument* m_doc;
    TThumbnailLoader* m_loader;
    TPhotoIntake* m_intake;
    TDraftKeeper* m_drafts;
    QTimer m_autosave;
    QString m_autosaveFailure; // said once, not at every change
    bool m_refreshing = false;
    uint64_t m_playerBytes[2] = {}; // the player's part of an album: without, with MIDI music
    QString m_midiCheckedFor;       // the music m_midiMusic was told for
    bool m_midiMusic = false;

    TPhotoGrid* m_grid = nullptr;
    QLabel* m_large = nullptr;
    QString m_largePath;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QDoubleSpinBox* m_interval = nullptr;
    TShowSettingsPanel* m_showPanel = nullptr; // the selected photos' own settings
    TMotionEditor* m_motionEditor = nullptr;   // over m_large
    QComboBox* m_photoOrder = nullptr;
    QComboBox* m_effectOrder = nullptr;
    QComboBox* m_photoSize = nullptr;
    QListWidget* m_effects = nullptr;
    TTransitionPreview* m_preview = nullptr;
    QDialog* m_largePreview = nullptr; // made when first asked for
    QString m_previewFrom, m_previewTo;
    QLabel* m_music = nullptr;
    QPushButton* m_musicPlay = nullptr;
    QPushButton* m_musicStop = nullptr;
    QPushButton* m_musicRemove = nullptr;
    QCheckBox* m_fitToMusic = nullptr;
    std::unique_ptr<IMediaDevice> m_media;
    bool m_musicPlaying = false;
    QTimer m_musicPoll;
    QSplitter* m_split = nullptr;
    QSplitter* m_rightSplit = nullptr;

    QLabel* m_count = nullptr;
    QProgressBar* m_meter = nullptr;
    QProgressBar* m_saveBar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_showFolder = nullptr; // shown after a save until the next edit
    QPushButton* m_howToShare = nullptr;
    TSaveJob* m_job = nullptr;
    // Photos examined while a job ran, added once it is done.
    QList<std::pair<TMakerDocument::TIntake, int>> m_waiting;

    QList<TMakerPhoto> m_cut; // what Ctrl+X took out, until pasted
    QList<QUrl> m_cutUrls;    // and how the clipboard names it

    std::unique_ptr<QTemporaryDir> m_playDir;
    std::unique_ptr<QTemporaryDir> m_videoDir; // the album a video or web page is made from
    QPointer<QProcess> m_player;

    QAction* m_saveAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_cutAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QList<QAction*> m_idleActions; // enabled whenever no job runs
    QList<QAction*> m_moveActions;
    QAction* m_playAction = nullptr;
    QAction* m_previewAction = nullptr;
    QAction* m_videoAction = nullptr;
    QAction* m_webAction = nullptr;

    // Saves the album as it stands to a temporary folder, then runs the export that
    // `job` makes of it, with the progress bar; `then` runs after a success.
    // The export's default file: the album's name or the title's words, in the folder
    // last used for this kind of export.
    QString ExportFileName(const char* folderKey, const QString& extension) const;
    void ExportTo(const QString& path, const std::function<TSaveJob*(const QString& album)>& job,
                  const QString& progress, const QString& failure, std::function<void()> then);
};
