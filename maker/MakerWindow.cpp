/*
 * Main window of the album maker. It lays out the photo grid, the large view with the selected
 * photos' own settings, and the album settings form over one TMakerDocument. Widget edits become
 * undoable document edits through Edit, and document signals refresh the widgets, with
 * m_refreshing stopping those refreshes from echoing back as edits. Photos come in through
 * TPhotoIntake, which examines them on a worker, and enter the album in TakeExamined. Every save,
 * trial play and export runs as a TSaveJob through RunJob, which locks editing until the job's
 * Finished signal and then takes in what arrived meanwhile. A single-shot timer keeps a crash
 * draft shortly after changes.
 */
#include "MakerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include "AlbumProgram.h"
#include "AlbumReader.h"
#include "DefaultPlayer.h"
#include "MusicCheck.h"
#include "TransitionNames.h"
#include "HelpMenu.h"
#include "JpegDecoder.h"
#include "MediaDevice.h"
#include "NotifySink.h"
#include "PhotoGrid.h"
#include "PhotoIntake.h"
#include "DraftKeeper.h"
#include "SaveJob.h"
#include "MotionEditor.h"
#include "ShowPreview.h"
#include "ShowSettingsPanel.h"
#include "SuggestedFileName.h"
#include "ThumbnailLoader.h"
#include "TransitionPreview.h"
#include "WebPageFiles.h"
#include "WelcomePanel.h"

namespace {

// One decimal, counted in powers of 1024: 1536 bytes reads as 1.5 of the kilobyte unit, and 3 GiB
// reads as 3.0 of the gigabyte unit.
QString SizeText(uint64_t bytes)
{
    return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

// An error from the writer, as a sentence.
QString Sentence(QString text)
{
    // The empty check keeps text[0] from indexing an empty string. For example, "file is cut
    // short" becomes "File is cut short.", and a text already ending in a full stop gets no second
    // one.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text.endsWith('.') ? text : text + '.';
}

// Tells an album from a photo for TakeFiles and OpenFiles. A file that cannot be opened counts as
// no album, so it goes to the photo intake, which reports it as a refused file.
bool HoldsAlbum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Sixteen bytes are enough for the JPEG check, which turns away the usual photo cheaply
    // without parsing the file as an album.
    const QByteArray head = f.read(16);
    if (LooksLikeJpeg(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())))
        return false;
    try {
        // For a file that reads whole, ReadAlbum's Opened flag decides.
        return ReadAlbum(TAlbumFile(path.toStdString())).Opened;
    } catch (const std::exception&) {
        return true; // a damaged album: opening it says what is wrong
    }
}

} // namespace

// Uses the default recovery folder. The other constructor takes a folder of its own, so drafts can
// be kept elsewhere.
TMakerWindow::TMakerWindow(QWidget* parent) : TMakerWindow(TRecoveryFile::DefaultFolder(), parent) {}

// Order matters: the widgets and actions must exist before the connections below use m_grid, its
// selection model and the actions. The drop filters go on only after every child exists.
// RestoreLayout comes last, so a saved geometry overrides the default size.
TMakerWindow::TMakerWindow(const QString& recoveryFolder, QWidget* parent)
    : QMainWindow(parent), m_doc(new TMakerDocument(this)),
      m_loader(new TThumbnailLoader(TMakerDocument::ThumbnailBox(), this)), m_intake(new TPhotoIntake(this)),
      m_drafts(new TDraftKeeper(recoveryFolder, this))
{
    // What of the player goes into the album, without and with MIDI music (which takes
    // the portable player's soundfont along); saving reports a player that is missing.
    for (const bool midi : {false, true}) {
        try {
            // Indexed by whether the music is MIDI. A player whose size cannot be read counts as 0
            // bytes, so the size meter still works, and the failure surfaces when saving.
            m_playerBytes[midi] = AlbumProgramSize(DefaultPlayer(), midi);
        } catch (const std::exception&) {
            m_playerBytes[midi] = 0;
        }
    }
    BuildWidgets();
    BuildActions();

    connect(m_loader, &TThumbnailLoader::ThumbnailReady, this, [this](const QString& path, const QImage& image) {
        // A null image means the photo did not decode: the grid keeps its placeholder for it.
        if (!image.isNull())
            m_doc->SetThumbnail(path, image);
        // The transition preview shows only two photos, so it is redrawn only when one of them
        // gets its thumbnail.
        if (path == m_previewFrom || path == m_previewTo)
            RefreshPreview();
    });
    connect(m_loader, &TThumbnailLoader::LargeReady, this, [this](const QString& path, const QImage& image) {
        // Large pictures can arrive after the current photo changed. Only the one for the photo
        // now shown is used; the rest are dropped.
        if (path != m_largePath)
            return;
        if (image.isNull())
            m_large->setText(tr("This photo cannot be shown."));
        else
            m_large->setPixmap(QPixmap::fromImage(image));
    });
    // Only photos without a thumbnail are requested. Photos from the intake already had theirs
    // stored by KeepThumbnails before the insert, so they are not decoded again.
    connect(m_doc, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        QStringList wanted;
        for (int row = first; row <= last; ++row) {
            const QString path = m_doc->Photos()[row].Path;
            if (m_doc->Thumbnail(path).isNull())
                wanted.append(path);
        }
        m_loader->Request(wanted);
    });
    // A reset (opening an album, clearing, restoring a draft) replaces every photo, so every
    // thumbnail is asked for.
    connect(m_doc, &QAbstractItemModel::modelReset, this, [this] {
        QStringList all;
        for (const TMakerPhoto& p : m_doc->Photos())
            all.append(p.Path);
        m_loader->Request(all);
    });
    connect(m_doc, &TMakerDocument::PhotosChanged, this, [this] {
        RefreshStatus();
        RefreshPreview();
    });
    connect(m_doc, &TMakerDocument::SettingsChanged, this, [this] {
        RefreshSettings();
        RefreshStatus();
        RefreshTitle();
    });
    connect(m_doc, &TMakerDocument::FilesDropped, this, &TMakerWindow::TakeFiles);
    // The next edit ends what the last save or export said.
    connect(m_doc->UndoStack(), &QUndoStack::indexChanged, this, [this] {
        // While a job runs, the status bar carries the job's own message and the post-save buttons
        // belong to it, so they are left alone.
        if (m_job)
            return;
        m_showFolder->hide();
        m_howToShare->hide();
        statusBar()->clearMessage();
    });
    connect(m_intake, &TPhotoIntake::Examined, this, &TMakerWindow::TakeExamined);
    // The large view and the transition preview both follow the current photo, not the selection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        ShowLarge();
        RefreshPreview();
    });
    // The selection decides which edits are enabled and which photos the show panel edits.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMakerWindow::RefreshActions);

    // The draft follows the album a second after a change (a burst of typing is one write).
    m_autosave.setSingleShot(true);
    // The keep lambda below starts the timer only when it is idle. A change therefore sets a write
    // one second later, and the changes made within that second share that write.
    m_autosave.setInterval(1000);
    connect(&m_autosave, &QTimer::timeout, this, &TMakerWindow::KeepDraft);
    connect(m_drafts, &TDraftKeeper::Failed, this, [this](const QString& failure) {
        // The same failure is reported once, not at every autosave. A different failure is shown
        // again.
        if (failure != m_autosaveFailure)
            statusBar()->showMessage(
                tr("The album cannot be kept against a crash (%1): save it now and then.").arg(failure));
        m_autosaveFailure = failure;
    });
    auto keep = [this] {
        if (!m_autosave.isActive())
            m_autosave.start();
    };
    // Undo and redo move the index too, so they are kept like edits.
    connect(m_doc->UndoStack(), &QUndoStack::indexChanged, this, keep);
    // Settings and photo changes that do not move the undo index (Clear, OpenAlbum, RestoreDraft)
    // still reach the draft through these two.
    connect(m_doc, &TMakerDocument::SettingsChanged, this, keep);
    connect(m_doc, &TMakerDocument::PhotosChanged, this, keep);

    // Text fields take dropped text; dropped files are the window's, wherever they land.
    setAcceptDrops(true);
    // The grid and its viewport are left out because the model's drop handling reorders photos and
    // reports outside files through FilesDropped. Only widgets that exist now are filtered; one
    // created later would handle file drops itself.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->acceptDrops() && w != m_grid && w != m_grid->viewport())
            w->installEventFilter(this);

    // No signal has fired yet, so the widgets are filled from the empty document by hand once.
    RefreshSettings();
    RefreshStatus();
    RefreshTitle();
    resize(1100, 720);
    // The keys match SaveLayout. With nothing stored, the size just set and the splitters' initial
    // sizes stay.
    RestoreLayout();
}

void TMakerWindow::RestoreLayout()
{
    const QSettings settings;
    restoreGeometry(settings.value("windowGeometry").toByteArray());
    m_split->restoreState(settings.value("splitter").toByteArray());
    m_rightSplit->restoreState(settings.value("rightSplitter").toByteArray());
}

// Called from closeEvent only when the close goes ahead.
void TMakerWindow::SaveLayout() const
{
    QSettings settings;
    settings.setValue("windowGeometry", saveGeometry());
    settings.setValue("splitter", m_split->saveState());
    settings.setValue("rightSplitter", m_rightSplit->saveState());
}

TMakerWindow::~TMakerWindow()
{
    // Our children outlive this destructor's body; a signal one of them sends while
    // QWidget tears them down must not reach the half-destroyed window.
    m_doc->disconnect(this);
    m_doc->UndoStack()->disconnect(this);
    m_loader->disconnect(this);
    m_intake->disconnect(this);
    m_drafts->disconnect(this);
    // Stopping the timer here means KeepDraft cannot run during teardown.
    m_autosave.stop(); // a draft left unsaved stays for the next start
    // Stops and closes the media device if one was made, so no music goes on after the window.
    StopMusic();
    delete m_job; // cancels and joins: the worker never waits for us
    m_job = nullptr;
    if (m_player) {
        // Only the connections go, so the player's finished and error handlers cannot reach the
        // destroyed window.
        m_player->disconnect(this);
        // The player goes on by itself; its album file may go, it runs from memory.
    }
}

void TMakerWindow::BuildWidgets()
{
    // The grid shows the document directly, as its model; cells are sized for a thumbnail and its
    // name.
    m_grid = new TPhotoGrid;
    m_grid->setModel(m_doc);
    m_grid->setIconSize(TMakerDocument::ThumbnailBox());
    m_grid->setGridSize(TMakerDocument::CellSize());
    m_grid->setAccessibleName(tr("Photos"));

    // The empty album's first steps, in the middle of the grid.
    auto* welcome = new TWelcomePanel(m_grid);
    connect(welcome, &TWelcomePanel::AddPhotosClicked, this, &TMakerWindow::OpenFiles);
    connect(welcome, &TWelcomePanel::AddFolderClicked, this, &TMakerWindow::AddFolder);

    m_large = new QLabel(tr("No photo selected."));
    m_large->setAlignment(Qt::AlignCenter);
    m_large->setMinimumSize(320, 220);
    // With an Ignored policy, the pixmap set on the label does not push the layout larger.
    // ShowLarge scales pictures to whatever size the label has.
    m_large->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_large->setAccessibleName(tr("Selected photo"));
    // The motion editor works on top of the large label, for the current photo that ShowLarge
    // hands it.
    m_motionEditor = new TMotionEditor(m_doc, m_large);
    // The screen the window stands on as it is built; moving the window later does not update it.
    m_motionEditor->SetScreen(screen()->size()); // where the album is most likely shown
    connect(m_motionEditor, &TMotionEditor::Failed, this,
            [this](const QString& message) { QMessageBox::warning(this, tr("Cannot play"), message); });

    auto* settings = new QWidget;
    auto* form = new QFormLayout(settings);
    m_title = new QLineEdit;
    m_description = new QPlainTextEdit;
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4);
    m_interval = new QDoubleSpinBox;
    // Seconds in the box, milliseconds in the settings: 2.5 s is stored as lround(2500.0) = 2500
    // ms, and the top of the range, 65.5 s, as 65500 ms.
    m_interval->setRange(0, 65.5);
    m_interval->setDecimals(1);
    m_interval->setSingleStep(0.5);
    m_interval->setSuffix(tr(" s"));
    m_showPanel = new TShowSettingsPanel(m_doc);
    m_showPanel->SetScreen(screen()->size());
    m_photoOrder = new QComboBox;
    m_effectOrder = new QComboBox;
    // Both boxes carry the order constants as item data. RefreshSettings finds items by that data,
    // not by their position.
    for (QComboBox* box : {m_photoOrder, m_effectOrder}) {
        box->addItem(tr("Forward"), int(poForward));
        box->addItem(tr("Backward"), int(poBackward));
        box->addItem(tr("Random"), int(poRandom));
    }
    // Each label is the buddy of its field, so the & letter in its text moves focus to that field.
    auto addRow = [&](const QString& label, QWidget* field) {
        auto* l = new QLabel(label);
        l->setBuddy(field);
        form->addRow(l, field);
    };
    addRow(tr("&Title:"), m_title);
    addRow(tr("&Description:"), m_description);
    addRow(tr("&Interval:"), m_interval);
    addRow(tr("Photo &order:"), m_photoOrder);
    // Photos larger than this are scaled down to it: albums small enough to send.
    m_photoSize = new QComboBox;
    // The item data is the size to store: an empty QSize for Original, which the activated handler
    // below turns into 0 x 0.
    m_photoSize->addItem(tr("Original"), QSize());
    m_photoSize->addItem(tr("3840 \u00d7 2160"), QSize(3840, 2160));
    m_photoSize->addItem(tr("1920 \u00d7 1080"), QSize(1920, 1080));
    addRow(tr("Photo si&ze:"), m_photoSize);

    m_effects = new QListWidget;
    m_effects->setAccessibleName(tr("Transitions"));
    // The same ids 1..35 as TMakerSettings::AllEffects. The id rides in Qt::UserRole, so the check
    // handler and the preview can read it back.
    for (int id = 1; id <= 35; ++id) {
        const TTransitionNames& names = TransitionNames(uint8_t(id));
        auto* item = new QListWidgetItem(
            QStringLiteral("%1. %2").arg(id).arg(QCoreApplication::translate("Transitions", names.Readable)));
        item->setToolTip(QCoreApplication::translate("Transitions", names.Description) + "\n" +
                         tr("Double-click for a larger preview."));
        item->setData(Qt::UserRole, id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Everything starts checked, matching the default settings; RefreshSettings then sets the
        // checks from the document.
        item->setCheckState(Qt::Checked);
        m_effects->addItem(item);
    }
    // Ten rows or so: the list and the preview below it fit the window as it opens.
    m_effects->setMinimumHeight(TTransitionPreview::PreviewHeight);
    m_effects->setMaximumHeight(TTransitionPreview::PreviewHeight + 40);
    auto* all = new QPushButton(tr("Select &all"));
    auto* none = new QPushButton(tr("Select non&e"));
    m_preview = new TTransitionPreview;
    m_preview->setToolTip(tr("Click for a larger preview."));
    m_preview->setCursor(Qt::PointingHandCursor);
    auto* effectsBox = new QGroupBox(tr("Tra&nsitions"));
    auto* effectsLayout = new QGridLayout(effectsBox);
    // The list beside the preview of its current transition, so both are in view.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    auto* orderLabel = new QLabel(tr("Transition o&rder:"));
    orderLabel->setBuddy(m_effectOrder);
    auto* order = new QHBoxLayout;
    order->addWidget(orderLabel);
    order->addWidget(m_effectOrder, 1);
    // The list across the whole width, so its names read whole; below it the preview
    // of its current transition beside the buttons, both in view with the list.
    effectsLayout->addWidget(m_effects, 0, 0, 1, 2);
    // The preview spans rows 1 to 3 of the first column. The buttons and the order box share the
    // second column, and the stretch on row 3 holds them up at the top.
    effectsLayout->addWidget(m_preview, 1, 0, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    effectsLayout->addLayout(buttons, 1, 1);
    effectsLayout->addLayout(order, 2, 1);
    effectsLayout->setRowStretch(3, 1);
    effectsLayout->setColumnStretch(1, 1);
    // The music above the transitions' long list: in view in the window as it opens.
    auto* musicBox = new QGroupBox(tr("Music"));
    auto* musicLayout = new QGridLayout(musicBox);
    m_music = new QLabel;
    m_music->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* choose = new QPushButton(tr("&Choose…"));
    // "Listen", not "Play": Play is the show's (F5).
    m_musicPlay = new QPushButton(tr("&Listen"));
    m_musicPlay->setToolTip(tr("Plays the music here, to hear it; the show plays it with the photos."));
    m_musicStop = new QPushButton(tr("&Stop"));
    m_musicRemove = new QPushButton(tr("Re&move"));
    musicLayout->addWidget(m_music, 0, 0, 1, 4);
    musicLayout->addWidget(choose, 1, 0);
    musicLayout->addWidget(m_musicPlay, 1, 1);
    musicLayout->addWidget(m_musicStop, 1, 2);
    musicLayout->addWidget(m_musicRemove, 1, 3);
    m_fitToMusic = new QCheckBox(tr("The show ends &with the music"));
    m_fitToMusic->setToolTip(tr("When saved, every photo's time is stretched or shortened, keeping their "
                                "ratios, so that the show (each photo once) ends when the music does."));
    // Enabled only while there is music; RefreshMusic sets its state.
    musicLayout->addWidget(m_fitToMusic, 2, 0, 1, 4);
    form->addRow(musicBox);
    form->addRow(effectsBox);


    auto* scroll = new QScrollArea;
    scroll->setWidget(settings);
    scroll->setWidgetResizable(true);
    // A field reached by its key (Alt+N) or Tab below the fold scrolls into view.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, settings](QWidget*, QWidget* now) {
        if (!now || !settings->isAncestorOf(now))
            return;
        // All of it with its group (the transitions with their preview), as far as it
        // fits; Qt would show the list's current row alone.
        QWidget* shown = now;
        // Walks up from the focused widget and keeps the outermost group box on the way, so a
        // focused item brings the whole group with it.
        for (QWidget* w = now; w && w != settings; w = w->parentWidget())
            if (qobject_cast<QGroupBox*>(w))
                shown = w;
        const QRect r(shown->mapTo(settings, QPoint()), shown->size());
        // The bottom is ensured first and the top second. When the group is taller than the view,
        // the second call wins and the group's top stays visible. Four pixels of margin are kept
        // above and below.
        scroll->ensureVisible(r.left(), r.bottom(), 0, 4);
        scroll->ensureVisible(r.left(), r.top(), 0, 4);
    });
    auto* right = m_rightSplit = new QSplitter(Qt::Vertical);
    // The two splitters are kept in members for SaveLayout and RestoreLayout.
    right->setObjectName("rightSplit");
    // The selected photos' own settings beside them, the album's below.
    auto* selected = new QWidget;
    auto* selectedLayout = new QHBoxLayout(selected);
    selectedLayout->setContentsMargins(0, 0, 0, 0);
    selectedLayout->addWidget(m_large, 1);
    selectedLayout->addWidget(m_showPanel);
    right->addWidget(selected);
    right->addWidget(scroll);
    auto* split = m_split = new QSplitter;
    split->setObjectName("split");
    split->addWidget(m_grid);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    right->setStretchFactor(0, 2);
    right->setStretchFactor(1, 3);
    setCentralWidget(split);
    // Starting sizes for a first run; RestoreLayout replaces them with the stored ones when there
    // are any.
    split->setSizes({560, 620});
    right->setSizes({260, 440});
    // The grid starts with focus, so the grid-only shortcuts from BuildActions work at once.
    m_grid->setFocus();

    m_count = new QLabel;
    m_meter = new QProgressBar;
    // The meter counts in thousandths of the album's limit, which RefreshStatus computes.
    m_meter->setRange(0, 1000);
    m_meter->setMaximumWidth(360);
    m_meter->setAccessibleName(tr("Album size"));
    m_saveBar = new QProgressBar;
    m_saveBar->setMaximumWidth(240);
    m_cancel = new QPushButton(tr("Cancel"));
    // Shown only while RunJob has a job running.
    m_saveBar->hide();
    m_cancel->hide();
    statusBar()->addWidget(m_count);
    statusBar()->addWidget(m_meter);
    statusBar()->addPermanentWidget(m_saveBar);
    statusBar()->addPermanentWidget(m_cancel);
    // After a save: where the album went, and how to pass it on. Gone with the next edit.
    m_showFolder = new QPushButton(tr("Show in &Folder"));
    m_showFolder->setObjectName("showFolder");
    m_howToShare = new QPushButton(tr("How to &Share"));
    m_howToShare->setObjectName("howToShare");
    // Hidden until SaveTo finishes a real save; the next undo-stack change hides them again.
    for (QPushButton* b : {m_showFolder, m_howToShare}) {
        b->hide();
        statusBar()->addPermanentWidget(b);
    }
    connect(m_showFolder, &QPushButton::clicked, this, [this] {
        // Opens the folder holding the document's file, which MarkSaved set at the save.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_doc->FileName()).absolutePath()));
    });
    connect(m_howToShare, &QPushButton::clicked, this, [this] {
        QMessageBox::information(
            this, tr("How to share"),
            tr("The album is one program file: send it as it is (by e-mail, a messenger, a USB stick or "
               "a shared folder). Whoever gets it opens it on Linux like any program. A file downloaded "
               "from the web or a mail may have lost its right to run: in the file manager's "
               "Properties, tick \"Allow executing file as program\", or run chmod +x on it.\n\n"
               "To show it to people without this player, export it as a video (Ctrl+Shift+E)."));
    });

    // textEdited fires only for the user's typing, not for the setText in RefreshSettings, so a
    // refresh does not make an edit. fTitle merges the keystrokes into one undo step.
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString& t) { Edit([&](TMakerSettings& s) { s.Title = t; }, TMakerDocument::fTitle); });
    // QPlainTextEdit has no user-only signal, so programmatic text set by RefreshSettings is told
    // apart by m_refreshing.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing) {
            const QString t = m_description->toPlainText();
            Edit([&](TMakerSettings& s) { s.Description = t; }, TMakerDocument::fDescription);
        }
    });
    // valueChanged also fires for setValue. RefreshSettings blocks this box's signals while it
    // sets the value, so only user changes arrive here.
    connect(m_interval, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        Edit([&](TMakerSettings& s) { s.IntervalMs = int(std::lround(seconds * 1000)); }, TMakerDocument::fInterval);
    });
    // activated fires only when the user picks an item, not for the setCurrentIndex calls in
    // RefreshSettings.
    connect(m_photoOrder, &QComboBox::activated, this, [this] {
        Edit([&](TMakerSettings& s) { s.PhotoOrder = uint8_t(m_photoOrder->currentData().toInt()); },
             TMakerDocument::fPhotoOrder);
    });
    connect(m_photoSize, &QComboBox::activated, this, [this] {
        const QSize size = m_photoSize->currentData().toSize();
        // Original carries an empty QSize, whose width and height are both 0, so it is stored as 0
        // x 0.
        Edit([&](TMakerSettings& s) { s.PhotoSize = {size.width(), size.height()}; }, TMakerDocument::fPhotoSize);
    });
    connect(m_effectOrder, &QComboBox::activated, this, [this] {
        Edit([&](TMakerSettings& s) { s.EffectOrder = uint8_t(m_effectOrder->currentData().toInt()); },
             TMakerDocument::fEffectOrder);
    });
    // itemChanged also fires for each setCheckState in RefreshSettings, hence the m_refreshing
    // check. The full list of checked ids is rebuilt in list order, ascending. fNone gives each
    // check its own undo step.
    connect(m_effects, &QListWidget::itemChanged, this, [this] {
        if (m_refreshing)
            return;
        QList<uint8_t> ids;
        for (int i = 0; i < m_effects->count(); ++i)
            if (m_effects->item(i)->checkState() == Qt::Checked)
                ids.append(uint8_t(m_effects->item(i)->data(Qt::UserRole).toInt()));
        Edit([&](TMakerSettings& s) { s.Effects = ids; }, TMakerDocument::fNone);
    });
    // The preview shows the list's current transition, which can differ from the checked ones.
    connect(m_effects, &QListWidget::currentRowChanged, this, [this] { RefreshPreview(); });
    connect(m_effects, &QListWidget::itemActivated, this, &TMakerWindow::ShowLargePreview);
    connect(m_preview, &TTransitionPreview::Clicked, this, &TMakerWindow::ShowLargePreview);
    connect(all, &QPushButton::clicked, this,
            [this] { Edit([](TMakerSettings& s) { s.Effects = TMakerSettings::AllEffects(); }, TMakerDocument::fNone); });
    connect(none, &QPushButton::clicked, this,
            [this] { Edit([](TMakerSettings& s) { s.Effects.clear(); }, TMakerDocument::fNone); });
    connect(choose, &QPushButton::clicked, this, &TMakerWindow::ChooseMusic);
    connect(m_musicPlay, &QPushButton::clicked, this, &TMakerWindow::PlayMusic);
    connect(m_musicStop, &QPushButton::clicked, this, &TMakerWindow::StopMusic);
    m_musicPoll.setInterval(250);
    // Stops when there is no device, when its status cannot be read, or when it no longer reports
    // playing. StopMusic then stops this timer and resets the labels.
    connect(&m_musicPoll, &QTimer::timeout, this, [this] {
        uint32_t mode = MODE_STOP;
        if (!m_media || !m_media->Status(TStatusItem::Mode, mode) || mode != MODE_PLAY)
            StopMusic(); // the piece reached its end
    });
    // setChecked in RefreshMusic happens under a signal blocker, so this handler sees only the
    // user's clicks.
    connect(m_fitToMusic, &QCheckBox::toggled, this, [this](bool on) {
        Edit([on](TMakerSettings& s) { s.FitToMusic = on; }, TMakerDocument::fFitToMusic);
    });
    connect(m_musicRemove, &QPushButton::clicked, this, [this] {
        // Stops playback before the path goes, so no music plays that is no longer the album's.
        StopMusic();
        Edit([](TMakerSettings& s) { s.MusicPath.clear(); }, TMakerDocument::fMusic);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Only asks the job to stop; the outcome comes through its Finished signal, which RunJob
        // handles.
        if (m_job)
            m_job->Cancel();
    });
}

void TMakerWindow::BuildActions()
{
    // slot is a template parameter, so the same helper takes member function pointers and lambdas
    // alike. An empty key sets no shortcut.
    auto action = [this](const QString& text, QKeySequence key, auto slot) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(action(tr("&New Album"), QKeySequence::New, [this] {
        // MaybeSave returns true when nothing needs saving or the user discards, and the album is
        // cleared at once. When the user chooses to save, it returns false and the clear runs only
        // after the save succeeds.
        if (MaybeSave([this] { m_doc->Clear(); }))
            m_doc->Clear();
    }));
    file->addAction(action(tr("&Open Photos or Album…"), QKeySequence::Open, &TMakerWindow::OpenFiles));
    file->addAction(action(tr("Add &Folder…"), QKeySequence(tr("Ctrl+Shift+O")), &TMakerWindow::AddFolder));
    // Actions usable only while no job runs: so far New, Open and Add Folder. Save As, Paste and
    // the two sorts join them below, and RefreshActions enables or disables them together.
    m_idleActions = file->actions();
    file->addSeparator();
    m_saveAction = action(tr("&Save"), QKeySequence::Save, &TMakerWindow::Save);
    file->addAction(m_saveAction);
    // Not every desktop's theme has a key for Save As; the manual promises this one.
    QAction* saveAs = action(tr("Save &As…"), QKeySequence(tr("Ctrl+Shift+S")), &TMakerWindow::SaveAs);
    file->addAction(saveAs);
    m_idleActions.append(saveAs);
    file->addSeparator();
    m_playAction = action(tr("&Play Show"), QKeySequence(tr("F5")), &TMakerWindow::Play);
    file->addAction(m_playAction);
    m_previewAction = action(tr("Pre&view Show Here"), QKeySequence(tr("Ctrl+Shift+P")), &TMakerWindow::PreviewShow);
    file->addAction(m_previewAction);
    m_videoAction = action(tr("Export &video…"), QKeySequence(tr("Ctrl+Shift+E")), &TMakerWindow::ExportVideo);
    file->addAction(m_videoAction);
    m_webAction = action(tr("Export for browsers and phones…"), QKeySequence(), &TMakerWindow::ExportWebPage);
    // The tooltip explains a disabled entry. RefreshStatus also keeps the entry off without a web
    // page engine.
    if (!WebPageFiles().HasEngine())
        m_webAction->setToolTip(tr("This build of Quillane cannot write web pages: emscripten was not installed "
                                   "when it was built."));
    file->addAction(m_webAction);
    file->setToolTipsVisible(true);
    file->addSeparator();
    file->addAction(action(tr("&Quit"), QKeySequence::Quit, [this] { close(); }));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // Created by the undo stack, so the texts name the step to be undone or redone and follow the
    // stack's state.
    QAction* undo = m_undoAction = m_doc->UndoStack()->createUndoAction(this, tr("&Undo"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = m_redoAction = m_doc->UndoStack()->createRedoAction(this, tr("&Redo"));
    redo->setShortcuts({QKeySequence(tr("Ctrl+Shift+Z")), QKeySequence(tr("Ctrl+Y"))});
    // Their text names the step ("Undo Add 3 photos"); elsewhere they keep a bare name.
    undo->setProperty("stableName", tr("Undo"));
    redo->setProperty("stableName", tr("Redo"));
    // On the toolbar too: a button whose label grew with each step would push the rest.
    undo->setIconText(tr("Undo"));
    redo->setIconText(tr("Redo"));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    // The current row is clamped to the photos left. For example, with 5 photos and current row 4,
    // removing rows 3 and 4 leaves 3 photos and makes row min(4, 2) = 2 current.
    m_removeAction = action(tr("&Remove Photos"), QKeySequence::Delete, [this] {
        const QList<int> rows = SelectedRows();
        const int current = m_grid->currentIndex().row();
        m_doc->RemovePhotos(rows);
        if (m_doc->rowCount() > 0) // keep the keyboard where it was
            m_grid->setCurrentIndex(m_doc->index(std::min(current, m_doc->rowCount() - 1)));
    });
    m_removeAction->setEnabled(false);
    edit->addAction(m_removeAction);
    edit->addAction(action(tr("Select A&ll Photos"), QKeySequence::SelectAll, [this] { m_grid->selectAll(); }));
    edit->addSeparator();
    m_cutAction = action(tr("Cu&t Photos"), QKeySequence::Cut, &TMakerWindow::CutPhotos);
    m_cutAction->setEnabled(false);
    edit->addAction(m_cutAction);
    QAction* paste = action(tr("&Paste Photos"), QKeySequence::Paste, &TMakerWindow::PastePhotos);
    edit->addAction(paste);
    m_idleActions.append(paste);
    edit->addSeparator();
    // Ctrl with the arrows, Home and End takes the selected photos along, together.
    QMenu* move = edit->addMenu(tr("&Move Photos"));
    // to gives the row the block's first photo should go to, from the first selected row, the
    // grid's columns and the photo count.
    struct TMove {
        const char* text;
        QKeySequence key;
        int (*to)(int first, int columns, int count);
    };
    // Capture-free lambdas, so they convert to the plain function pointers TMove holds.
    // Out-of-range targets are clamped by PlacePhotos: To the End asks for n, and with 10 photos
    // and 3 selected the block lands at 7.
    static const TMove moves[] = {
        {QT_TR_NOOP("To the &Start"), QKeySequence(Qt::CTRL | Qt::Key_Home), [](int, int, int) { return 0; }},
        {QT_TR_NOOP("One Row &Up"), QKeySequence(Qt::CTRL | Qt::Key_Up), [](int f, int c, int) { return f - c; }},
        {QT_TR_NOOP("One Place &Earlier"), QKeySequence(Qt::CTRL | Qt::Key_Left), [](int f, int, int) { return f - 1; }},
        {QT_TR_NOOP("One Place &Later"), QKeySequence(Qt::CTRL | Qt::Key_Right), [](int f, int, int) { return f + 1; }},
        {QT_TR_NOOP("One Row &Down"), QKeySequence(Qt::CTRL | Qt::Key_Down), [](int f, int c, int) { return f + c; }},
        {QT_TR_NOOP("To the E&nd"), QKeySequence(Qt::CTRL | Qt::Key_End), [](int, int, int n) { return n; }},
    };
    for (const TMove& m : moves) {
        // Rows are sorted so front() is the first selected photo. Afterwards SelectRows reselects
        // the block, which now stands together. Example: rows {2, 5} in a 4-column grid with One
        // Row Up ask for 2 - 4 = -2, which clamps to 0, so rows 0 and 1 end up selected.
        QAction* a = action(tr(m.text), m.key, [this, to = m.to] {
            QList<int> rows = SelectedRows();
            if (rows.isEmpty())
                return;
            std::sort(rows.begin(), rows.end());
            const int first = m_doc->PlacePhotos(rows, to(rows.front(), m_grid->Columns(), m_doc->rowCount()));
            SelectRows(first, int(rows.size()));
        });
        a->setEnabled(false);
        move->addAction(a);
        m_moveActions.append(a);
    }
    edit->addSeparator();
    m_idleActions.append(action(tr("Sort by File &Name"), QKeySequence(), [this] { m_doc->SortByName(); }));
    m_idleActions.append(action(tr("Sort by &Date Taken"), QKeySequence(), [this] { m_doc->SortByDateTaken(); }));
    // The last two idle actions are the two sorts just appended.
    edit->addActions(m_idleActions.mid(m_idleActions.size() - 2));

    QToolBar* tools = addToolBar(tr("Album"));
    tools->setObjectName("album");
    // Index 1 of the File menu is Open Photos or Album (New is 0).
    tools->addAction(file->actions().at(1));
    tools->addAction(m_saveAction);
    tools->addAction(m_playAction);
    tools->addSeparator();
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addAction(m_removeAction);
    // Del, Ctrl+X, Ctrl+V and the moves belong to the grid; in a text field they edit text.
    for (QAction* a : QList<QAction*>{m_removeAction, m_cutAction, paste} + m_moveActions) {
        // With this context and the actions added to the grid, the keys fire only while the grid
        // or a child of it has focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_grid->addAction(a);
    }
    // A window-wide shortcut, so Esc cancels a running job wherever the focus is. With no job it
    // does nothing.
    addAction(action(tr("Stop Saving or Exporting"), QKeySequence(Qt::Key_Escape), [this] {
        if (m_job)
            m_job->Cancel();
    }));

    menuBar()->addMenu(new THelpMenu(this));
}

// Applies change to a copy of the settings and hands the whole result to the document as one step.
// field lets the document merge consecutive changes of the same field. During RefreshSettings the
// call is ignored, so filling widgets never records edits.
void TMakerWindow::Edit(const std::function<void(TMakerSettings&)>& change, TMakerDocument::TField field)
{
    if (m_refreshing)
        return;
    TMakerSettings s = m_doc->Settings();
    change(s);
    m_doc->SetSettings(s, field);
}

// m_refreshing stays set for the whole refresh, RefreshMusic included, so every change signal it
// causes is ignored by Edit and the handlers.
void TMakerWindow::RefreshSettings()
{
    m_refreshing = true;
    const TMakerSettings& s = m_doc->Settings();
    // Text is set only when it differs, so a refresh caused by the user's own typing leaves the
    // cursor where it is.
    if (m_title->text() != s.Title)
        m_title->setText(s.Title);
    if (m_description->toPlainText() != s.Description)
        m_description->setPlainText(s.Description);
    {
        const QSignalBlocker block(m_interval);
        // The comparison is made in whole milliseconds, so a box showing 5.0 against 5000 ms is
        // left alone.
        if (std::lround(m_interval->value() * 1000) != s.IntervalMs)
            m_interval->setValue(s.IntervalMs / 1000.0);
    }
    m_photoOrder->setCurrentIndex(m_photoOrder->findData(int(s.PhotoOrder)));
    m_effectOrder->setCurrentIndex(m_effectOrder->findData(int(s.EffectOrder)));
    // A stored size that no item carries gives -1 from findData, which max turns into index 0,
    // Original.
    m_photoSize->setCurrentIndex(std::max(
        0, m_photoSize->findData(s.PhotoSize.Original() ? QSize() : QSize(s.PhotoSize.Width, s.PhotoSize.Height))));
    for (int i = 0; i < m_effects->count(); ++i) {
        QListWidgetItem* item = m_effects->item(i);
        const bool on = s.Effects.contains(uint8_t(item->data(Qt::UserRole).toInt()));
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    RefreshMusic();
    m_refreshing = false;
}

// Updates the photo count, the size meter and whether the album actions can run.
void TMakerWindow::RefreshStatus()
{
    const qsizetype n = m_doc->Photos().size();
    const QString& music = m_doc->Settings().MusicPath;
    // Checking the music is cached per path: CheckMusic runs only when the path changes. An empty
    // path, or music the check refuses, counts as not MIDI.
    if (music != m_midiCheckedFor) {
        m_midiCheckedFor = music;
        m_midiMusic = false;
        try {
            m_midiMusic = !music.isEmpty() && CheckMusic(music.toStdString()).Midi;
        } catch (const std::exception&) {
            // Saving says what is wrong with it.
        }
    }
    // The player's size with or without MIDI, as measured in the constructor, is added to the
    // photos' estimate.
    const uint64_t bytes = m_doc->EstimatedBytes(m_playerBytes[m_midiMusic]);
    // An empty album has no size worth showing: the player alone is no album.
    m_count->setText(n == 0 ? tr("No photos yet") : tr("%n photo(s)", nullptr, int(n)));
    m_meter->setVisible(n > 0);
    // The meter shows whichever limit is nearer. For example, half the byte limit with a few
    // photos fills to 500; any overflow is capped at 1000.
    const double share = std::max(double(bytes) / double(MaxAlbumBytes), double(n) / double(MaxAlbumPhotos));
    m_meter->setValue(int(std::min(1.0, share) * 1000));
    m_meter->setFormat(tr("%1 of 4 GiB, %2 of 65,535 photos").arg(SizeText(bytes)).arg(n));
    const bool fits = bytes <= MaxAlbumBytes && n <= qsizetype(MaxAlbumPhotos);
    m_meter->setToolTip(fits ? tr("The album's size against what the format can hold.")
                             : tr("The album is too large for the format: remove photos."));
    // Saving, playing and both exports need photos, an album within the format's limits and no
    // running job; the web export also needs the engine.
    m_saveAction->setEnabled(n > 0 && fits && !m_job);
    m_playAction->setEnabled(n > 0 && fits && !m_job);
    m_previewAction->setEnabled(n > 0 && fits && !m_job);
    m_videoAction->setEnabled(n > 0 && fits && !m_job);
    m_webAction->setEnabled(WebPageFiles().HasEngine() && n > 0 && fits && !m_job);
}

// Runs on every selection change and when a job starts or ends.
void TMakerWindow::RefreshActions()
{
    // While a job writes the album, nothing may change it: every edit waits.
    const bool idle = !m_job;
    const bool selected = idle && !SelectedRows().isEmpty();
    for (QAction* a : QList<QAction*>{m_removeAction, m_cutAction} + m_moveActions)
        a->setEnabled(selected);
    for (QAction* a : m_idleActions)
        a->setEnabled(idle);
    m_undoAction->setEnabled(idle && m_doc->UndoStack()->canUndo());
    m_redoAction->setEnabled(idle && m_doc->UndoStack()->canRedo());
    m_showPanel->SetEditable(idle);
    m_showPanel->SetRows(SelectedRows());
}

void TMakerWindow::RefreshTitle()
{
    const QString name = m_doc->FileName().isEmpty() ? tr("New album") : QFileInfo(m_doc->FileName()).fileName();
    setWindowTitle(tr("%1[*] — Quillane Album Maker").arg(name));
    setWindowModified(m_doc->Modified());
}

// Rows come in the order the selection model lists them, not sorted. Callers that need order
// (CutPhotos, the moves) sort them.
QList<int> TMakerWindow::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedIndexes())
        rows.append(i.row());
    return rows;
}

// Does nothing for a negative start or an empty count. It sets the current index without touching
// the selection, then replaces the selection with the whole range and scrolls to its start.
void TMakerWindow::SelectRows(int first, int count)
{
    if (first < 0 || count <= 0)
        return;
    const QItemSelection rows(m_doc->index(first), m_doc->index(first + count - 1));
    m_grid->selectionModel()->setCurrentIndex(m_doc->index(first), QItemSelectionModel::NoUpdate);
    m_grid->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_grid->scrollTo(m_doc->index(first));
}

// The cut photos are kept whole in m_cut, with their own show settings. The clipboard gets only
// their file URLs, so PastePhotos can tell whether the clipboard still holds this cut.
void TMakerWindow::CutPhotos()
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    m_cut.clear();
    QList<QUrl> urls;
    for (int r : rows) {
        m_cut.append(m_doc->Photos()[r]);
        urls.append(QUrl::fromLocalFile(m_doc->Photos()[r].Path));
    }
    // On the clipboard too: pasted into another album, or into this one after a restart.
    auto* data = new QMimeData;
    data->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(data);
    m_cutUrls = urls;
    // The undo step is named after the cut rather than "Remove photo(s)".
    m_doc->RemovePhotos(rows, rows.size() == 1 ? tr("Cut photo") : tr("Cut %n photos", nullptr, int(rows.size())));
    if (m_doc->rowCount() > 0)
        m_grid->setCurrentIndex(m_doc->index(std::min(rows.front(), m_doc->rowCount() - 1)));
}

void TMakerWindow::PastePhotos()
{
    // Before the current photo, as a drop on it would put them; else at the end.
    const QModelIndex current = m_grid->currentIndex();
    const int row = current.isValid() ? current.row() : m_doc->rowCount();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QList<QUrl> urls = data && data->hasUrls() ? data->urls() : QList<QUrl>();
    // The kept photos are used only while the clipboard's URLs are exactly the cut ones. They go
    // back with their show settings and without being examined again. Any other clipboard goes
    // through the intake like new files.
    if (!m_cut.isEmpty() && urls == m_cutUrls) {
        const int count = int(m_cut.size());
        ReportRefused(NoRoom(m_doc->InsertPhotos(m_cut, row)));
        m_cut.clear();
        m_cutUrls.clear();
        QGuiApplication::clipboard()->clear(); // pasted where they belong: once
        // Some cut photos may have been left out for lack of room. The count is also kept within
        // the album, so the selected range never reaches past the last row.
        SelectRows(row, std::min(count, m_doc->rowCount() - row));
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    AddPhotos(paths, row);
}

// Shows the current photo large and hands it to the motion editor. An empty path (no current
// photo) shows the placeholder text instead.
void TMakerWindow::ShowLarge()
{
    const QModelIndex current = m_grid->currentIndex();
    m_largePath = current.isValid() ? current.data(Qt::UserRole).toString() : QString();
    m_motionEditor->SetPhoto(current.row(), m_doc->UprightSize(current.row()));
    if (m_largePath.isEmpty()) {
        m_large->setText(tr("No photo selected."));
        return;
    }
    const QImage thumb = m_doc->Thumbnail(m_largePath);
    // The thumbnail is scaled up at once, then a large picture of the label's size is requested;
    // LargeReady replaces it if the photo is still current.
    if (!thumb.isNull()) // at once, sharpened when the large picture comes
        m_large->setPixmap(QPixmap::fromImage(thumb.scaled(m_large->size(), Qt::KeepAspectRatio)));
    m_loader->RequestLarge(m_largePath, m_large->size());
}

void TMakerWindow::RefreshPreview()
{
    // The selected photo (or the first) and the one after it.
    const QList<TMakerPhoto>& photos = m_doc->Photos();
    // With no current photo the first is used. The next photo wraps around: with 4 photos and
    // photo 3 current, the preview goes from 3 to 0. With a single photo there is no second
    // picture.
    const int current = std::max(0, m_grid->currentIndex().row());
    m_previewFrom = current < photos.size() ? photos[current].Path : QString();
    m_previewTo = photos.size() > 1 ? photos[(current + 1) % photos.size()].Path : QString();
    const QListWidgetItem* item = m_effects->currentItem();
    // Without a current list item the preview shows transition 1.
    const uint8_t id = uint8_t(item ? item->data(Qt::UserRole).toInt() : 1);
    m_preview->SetPictures(m_doc->Thumbnail(m_previewFrom), m_doc->Thumbnail(m_previewTo));
    m_preview->SetTransition(id);
    // The large dialog is updated only while it is open; ShowLargePreview refreshes it when it
    // opens.
    if (m_largePreview && m_largePreview->isVisible()) {
        auto* large = m_largePreview->findChild<TTransitionPreview*>();
        large->SetPictures(m_doc->Thumbnail(m_previewFrom), m_doc->Thumbnail(m_previewTo));
        large->SetTransition(id);
        m_largePreview->setWindowTitle(
            tr("Transition %1: %2").arg(id).arg(QCoreApplication::translate("Transitions", TransitionNames(id).Readable)));
    }
}

// The dialog is made once and reused. RefreshPreview finds its preview widget with findChild.
void TMakerWindow::ShowLargePreview()
{
    if (!m_largePreview) {
        m_largePreview = new QDialog(this);
        m_largePreview->setObjectName("largePreview");
        auto* layout = new QVBoxLayout(m_largePreview);
        layout->addWidget(new TTransitionPreview(QSize(480, 320)));
        auto* note = new QLabel(tr("Follows the transition chosen in the list."));
        layout->addWidget(note);
    }
    m_largePreview->show();
    m_largePreview->raise();
    RefreshPreview();
}

void TMakerWindow::AddPhotos(const QStringList& paths, int row)
{
    // Examining is asynchronous: the result comes back through TPhotoIntake::Examined into
    // TakeExamined, along with the row.
    if (!paths.isEmpty())
        m_intake->Examine(paths, row);
}

void TMakerWindow::TakeExamined(const TMakerDocument::TIntake& intake, int row)
{
    // The count covers every batch still waiting, not only this one.
    if (m_job) { // the job works on the album as it was: these wait for its end
        m_waiting.append({intake, row});
        qsizetype count = 0;
        for (const auto& w : m_waiting)
            count += w.first.Photos.size();
        statusBar()->showMessage(tr("%n photo(s) will be added once this is done.", nullptr, int(count)));
        return;
    }
    const int first = m_doc->rowCount();
    // Thumbnails are stored before the insert, so the rowsInserted handler finds them and does not
    // request them again.
    m_doc->KeepThumbnails(intake);
    const QStringList left = m_doc->InsertPhotos(intake.Photos, row);
    // If nothing was current, the first row that was the end of the album becomes current, so the
    // large view shows something.
    if (m_doc->rowCount() > first && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_doc->index(first));
    ReportRefused(intake.Refused + NoRoom(left));
}

QList<TMakerDocument::TRefusal> TMakerWindow::NoRoom(const QStringList& left)
{
    QList<TMakerDocument::TRefusal> refused;
    for (const QString& path : left)
        refused.append({path, TMakerDocument::NoRoomReason()});
    return refused;
}

// Lists at most 20 refusals: 25 refused files give 20 lines and "… and 5 more".
void TMakerWindow::ReportRefused(const QList<TMakerDocument::TRefusal>& refused)
{
    if (refused.isEmpty())
        return;
    QStringList lines;
    for (const TMakerDocument::TRefusal& r : refused.mid(0, 20))
        lines.append(tr("%1: %2").arg(QDir::toNativeSeparators(r.Path), r.Reason));
    if (refused.size() > 20)
        lines.append(tr("… and %n more", nullptr, int(refused.size() - 20)));
    QMessageBox::warning(this, tr("Not added"),
                         tr("%n file(s) could not go into the album:", nullptr, int(refused.size())) + "\n\n" +
                             lines.join('\n'));
}

void TMakerWindow::OpenArguments(const QStringList& paths)
{
    if (!paths.isEmpty()) // after a restored album: asks before an album replaces it
        TakeFiles(paths, -1);
}

// No draft is kept for an empty or unmodified album, and an old one is dropped. Otherwise the
// document as it stands replaces the kept draft.
void TMakerWindow::KeepDraft()
{
    if (!m_doc->Modified() || m_doc->Photos().isEmpty())
        m_drafts->Drop();
    else
        m_drafts->Keep(m_doc->Draft());
}

// Returns true only when a draft was restored. An unreadable draft is dropped and reported, and a
// discarded one is dropped, so neither is offered at the next start.
bool TMakerWindow::OfferRecovery()
{
    std::optional<TAlbumDraft> draft;
    try {
        draft = m_drafts->Left();
    } catch (const std::exception& e) {
        m_drafts->Drop();
        QMessageBox::warning(this, tr("Nothing to restore"),
                             tr("The album you were making when the maker stopped cannot be restored: %1")
                                 .arg(Sentence(QString::fromStdString(e.what()))));
        return false;
    }
    if (!draft)
        return false;
    const QString title = draft->Settings.Title.simplified();
    QString text = tr("Restore the album you were making when the maker stopped?");
    const int n = int(draft->Photos.size());
    // The draft's change time is converted to local time and written in the locale's long format.
    const QString when = QLocale().toString(draft->Changed.toLocalTime(), QLocale::LongFormat);
    text += "\n\n" + (title.isEmpty() ? tr("%n photo(s), last changed %1.", nullptr, n).arg(when)
                                       : tr("\u201c%1\u201d: %n photo(s), last changed %2.", nullptr, n).arg(title, when));
    QMessageBox ask(QMessageBox::Question, tr("Restore the album?"), text, QMessageBox::Yes | QMessageBox::No, this);
    ask.button(QMessageBox::Yes)->setText(tr("&Restore"));
    ask.button(QMessageBox::No)->setText(tr("&Discard"));
    ask.setDefaultButton(QMessageBox::Yes);
    if (ask.exec() != QMessageBox::Yes) {
        m_drafts->Drop();
        return false;
    }
    QList<TMakerDocument::TRefusal> gone;
    // RestoreDraft leaves out files that no longer exist; they are reported with the rest of the
    // refusals.
    for (const QString& path : m_doc->RestoreDraft(*draft))
        gone.append({path, tr("is no longer there")});
    if (m_doc->rowCount() > 0)
        m_grid->setCurrentIndex(m_doc->index(0));
    RefreshTitle();
    ReportRefused(gone);
    return true;
}

bool TMakerWindow::OpenAlbum(const QString& path)
{
    // Music stops first, since the opened album brings its own settings.
    StopMusic();
    try {
        m_doc->OpenAlbum(path);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, tr("Cannot open the album"), Sentence(QString::fromStdString(e.what())));
        return false;
    }
    // The album's folder is remembered only after a successful open.
    RememberFolder("albumFolder", path);
    if (m_doc->rowCount() > 0)
        m_grid->setCurrentIndex(m_doc->index(0));
    RefreshTitle();
    return true;
}

// Accepts a drag that carries at least one local file while no job runs, as a copy. Other drags,
// such as text, are left to the widget.
bool TMakerWindow::AcceptFileDrag(QDropEvent* event) const
{
    if (m_job || !event->mimeData()->hasUrls())
        return false;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return true;
        }
    return false;
}

void TMakerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!AcceptFileDrag(event))
        QMainWindow::dragEnterEvent(event);
}

void TMakerWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!AcceptFileDrag(event))
        QMainWindow::dragMoveEvent(event);
}

void TMakerWindow::dropEvent(QDropEvent* event)
{
    if (!AcceptFileDrag(event))
        return QMainWindow::dropEvent(event);
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    TakeFiles(paths, -1);
}

// Filters the drop-accepting children. A file drag is claimed here, so a text field never takes in
// a file. Anything else returns false and the widget handles it as usual.
bool TMakerWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return AcceptFileDrag(static_cast<QDropEvent*>(event));
    case QEvent::Drop:
        if (!AcceptFileDrag(static_cast<QDropEvent*>(event)))
            return false;
        // dropEvent checks the drag again and collects the local paths.
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default: return QMainWindow::eventFilter(watched, event);
    }
}

void TMakerWindow::TakeFiles(const QStringList& paths, int row)
{
    // A lone file that holds an album is opened, replacing the document, after MaybeSave. Every
    // other list, albums included, goes to the intake as photos.
    if (paths.size() == 1 && HoldsAlbum(paths.front())) {
        const QString album = paths.front();
        // Opens at once when nothing needs saving or the user discards; after a save chosen in the
        // dialog, it opens once the save succeeds.
        if (MaybeSave([this, album] { OpenAlbum(album); }))
            OpenAlbum(album);
        return;
    }
    AddPhotos(paths, row);
}

void TMakerWindow::OpenFiles()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Open photos or an album"), RememberedFolder("photoFolder"),
        // Albums have no extension: the first filter, the one shown, must let them through.
        tr("Photos and albums (*);;Photos only (%1)").arg(TMakerDocument::PhotoNamePatterns().join(' ')));
    if (paths.isEmpty())
        return;
    // A lone album's folder is remembered by OpenAlbum under its own key, so it does not move the
    // photo folder.
    if (paths.size() > 1 || !HoldsAlbum(paths.front()))
        RememberFolder("photoFolder", paths.front());
    TakeFiles(paths, -1);
}

void TMakerWindow::AddFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Add a folder of photos"), RememberedFolder("photoFolder"));
    if (folder.isEmpty())
        return;
    // The folder itself is stored; RememberFolder would store its parent.
    QSettings().setValue("photoFolder", folder);
    AddPhotos({folder});
}

void TMakerWindow::Save()
{
    if (m_doc->FileName().isEmpty())
        SaveAs();
    else
        SaveTo(m_doc->FileName());
}

void TMakerWindow::SaveAs()
{
    // The window's own check matches the disabled Save As action: nothing to save, or a job
    // already writing.
    if (m_doc->Photos().isEmpty() || m_job)
        return;
    QString name = m_doc->FileName();
    if (name.isEmpty()) {
        // A new album is offered in the album folder under a name taken from its title.
        name = RememberedFolder("albumFolder") + '/' + SuggestedFileName(m_doc->Settings().Title, tr("album"));
    }
    const QString path = QFileDialog::getSaveFileName(this, tr("Save album"), name);
    if (path.isEmpty())
        return;
    RememberFolder("albumFolder", path);
    SaveTo(path);
}

void TMakerWindow::SaveTo(const QString& path, std::function<void()> then)
{
    if (m_job)
        return;
    // A path inside the trial or export temporary folder is no real save: it neither marks the
    // document saved nor shows the post-save buttons.
    const bool temporary = (m_playDir && path.startsWith(m_playDir->path())) ||
                           (m_videoDir && path.startsWith(m_videoDir->path()));
    // The album tried out starts at the selected photo; a saved or exported one at the first.
    const int first = m_playDir && path.startsWith(m_playDir->path()) ? m_grid->currentIndex().row() : 0;
    RunJob(new TSaveJob(m_doc->PlanFrom(DefaultPlayer(), first), path, this),
           temporary ? tr("Making the album to play: %p%") : tr("Saving: %p%"), tr("The album was not saved"),
           [this, path, temporary, then](bool ok) {
               if (!ok)
                   return;
               if (!temporary) {
                   m_doc->MarkSaved(path);
                   // Until the next edit: a person who looked away still learns where it went.
                   statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
                   m_showFolder->show();
                   m_howToShare->show();
               }
               // then runs after a temporary write as well, which is how trials and exports chain
               // their next step.
               if (then)
                   then();
           });
}

// Locks editing (the central widget and menus), shows the progress bar and Cancel, and runs the
// job. end gets whether it succeeded.
void TMakerWindow::RunJob(TSaveJob* job, const QString& format, const QString& failure,
                          std::function<void(bool ok)> end)
{
    // m_job is set before the refreshes, so they already disable every action that depends on it.
    m_job = job;
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    m_saveBar->setValue(0);
    m_saveBar->setFormat(format);
    m_saveBar->show();
    m_cancel->show();
    m_cancel->setFocus();
    RefreshStatus();
    RefreshActions();
    statusBar()->showMessage(tr("This works on the album as it stood when it began; editing waits until it is done."));
    connect(m_job, &TSaveJob::Progress, this, [this](int done, int total) {
        m_saveBar->setMaximum(total);
        m_saveBar->setValue(done);
    });
    // m_job is cleared before end runs, because end may start the next job (the export that
    // follows its temporary album). Waiting photos are taken in only if no new job began;
    // otherwise they wait for that one.
    connect(m_job, &TSaveJob::Finished, this, [this, failure, end](bool ok, const QString& error) {
        // deleteLater, because this slot runs inside the job's own signal.
        m_job->deleteLater();
        m_job = nullptr;
        centralWidget()->setEnabled(true);
        menuBar()->setEnabled(true);
        m_saveBar->hide();
        m_cancel->hide();
        m_grid->setFocus();
        statusBar()->clearMessage();
        RefreshStatus();
        RefreshActions();
        end(ok);
        if (!m_job) // what was dropped or examined meanwhile, now that the album may change
            for (const auto& [intake, row] : std::exchange(m_waiting, {}))
                TakeExamined(intake, row);
        // A failure without an error text is a cancel: it gets a passing status message instead of
        // a dialog.
        if (!ok && !error.isEmpty())
            QMessageBox::critical(this, failure, Sentence(error));
        else if (!ok)
            statusBar()->showMessage(tr("Cancelled; nothing was written."), 5000);
    });
    // Started only after both connections exist, so neither Progress nor Finished can be missed.
    m_job->Start();
}

// The base name is the document's file name without its extension, else a name from the title,
// else "album". The folder is the one last used for this kind of export.
QString TMakerWindow::ExportFileName(const char* folderKey, const QString& extension) const
{
    const QString base = m_doc->FileName().isEmpty() ? SuggestedFileName(m_doc->Settings().Title, QString())
                                                     : QFileInfo(m_doc->FileName()).completeBaseName();
    return RememberedFolder(folderKey) + '/' + (base.isEmpty() ? tr("album") : base) + extension;
}

void TMakerWindow::ExportVideo()
{
    if (m_doc->Photos().isEmpty() || m_job)
        return;
    QString filter;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Export video"), ExportFileName("videoFolder", ".mp4"),
        tr("MP4 video (*.mp4);;WebM video (*.webm);;Lossless Matroska video (*.mkv)"), &filter);
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the chosen filter's. Any filter other than WebM or
    // Matroska gives .mp4.
    if (QFileInfo(path).suffix().isEmpty()) // the chosen filter's extension
        path += filter.contains("webm") ? ".webm" : filter.contains("mkv") ? ".mkv" : ".mp4";
    RememberFolder("videoFolder", path);
    ExportVideoTo(path);
}

void TMakerWindow::ExportVideoTo(const QString& path, std::function<void()> then)
{
    ExportTo(
        path,
        [this, path](const QString& album) {
            TVideoJob job;
            job.Album = album.toStdString();
            job.Output = path.toStdString();
            // The Matroska choice is the lossless one, told by the extension regardless of case.
            job.Lossless = QFileInfo(path).suffix().compare("mkv", Qt::CaseInsensitive) == 0;
            return new TSaveJob(job, this);
        },
        tr("Exporting the video: %p%"), tr("The video was not written"), std::move(then));
}

void TMakerWindow::ExportWebPage()
{
    if (m_doc->Photos().isEmpty() || m_job)
        return;
    QString path = QFileDialog::getSaveFileName(this, tr("Export for browsers and phones"),
                                                ExportFileName("webFolder", ".html"), tr("Web page (*.html)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".html";
    RememberFolder("webFolder", path);
    ExportWebPageTo(path);
}

void TMakerWindow::ExportWebPageTo(const QString& path, std::function<void()> then)
{
    ExportTo(
        path,
        [this, path](const QString& album) {
            return new TSaveJob(TWebPageJob{album.toStdString(), path.toStdString(), m_doc->Settings().PhotoSize},
                                this);
        },
        tr("Exporting the web page: %p%"), tr("The web page was not written"), std::move(then));
}

// Two jobs in a row: SaveTo writes the album as it stands into a fresh temporary folder, then its
// then starts job(album) for the export itself. The folder is removed when the export ends,
// whatever its outcome.
void TMakerWindow::ExportTo(const QString& path, const std::function<TSaveJob*(const QString& album)>& job,
                            const QString& progress, const QString& failure, std::function<void()> then)
{
    if (m_doc->Photos().isEmpty() || m_job)
        return;
    // QTemporaryDir replaces the XXXXXX with random characters, so each export gets a folder of
    // its own.
    m_videoDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quillane-maker-export-XXXXXX");
    if (!m_videoDir->isValid()) {
        QMessageBox::critical(this, failure, tr("No room for a temporary album in %1.").arg(QDir::tempPath()));
        m_videoDir.reset();
        return;
    }
    const QString album = m_videoDir->filePath(tr("album"));
    // First the album as it stands, then the export of it: each step can be cancelled.
    SaveTo(album, [this, album, path, job, progress, failure, then] {
        RunJob(job(album), progress, failure,
               [this, path, then](bool ok) {
                   m_videoDir.reset();
                   if (!ok)
                       return;
                   statusBar()->showMessage(tr("Exported %1").arg(QDir::toNativeSeparators(path)));
                   if (then)
                       then();
               });
    });
    // If SaveTo started no job, its continuation will never run, so the folder goes now.
    if (!m_job)
        m_videoDir.reset();
}

// Returns true when the caller may go ahead at once: nothing unsaved, an empty album, or the user
// discards. It returns false on Cancel, on an abandoned file dialog, and when a save was started;
// in that last case then runs after the save succeeds.
bool TMakerWindow::MaybeSave(std::function<void()> then)
{
    if (!m_doc->Modified() || m_doc->Photos().isEmpty())
        return true;
    const auto answer = QMessageBox::warning(this, tr("Unsaved changes"),
                                             tr("The album has changes that are not saved. Save them?"),
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Save);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer == QMessageBox::Save) {
        if (m_doc->FileName().isEmpty()) {
            const QString path = QFileDialog::getSaveFileName(this, tr("Save album"),
                                                              RememberedFolder("albumFolder") + '/' + tr("album"));
            if (path.isEmpty())
                return false;
            RememberFolder("albumFolder", path);
            SaveTo(path, std::move(then));
        } else {
            SaveTo(m_doc->FileName(), std::move(then));
        }
    }
    // Also false after starting a save: the caller must not act now, since then does it once the
    // album is written.
    return false;
}

// Runs twice when the user chooses to save: the first call is ignored while the save runs, then
// the close() passed to MaybeSave calls this again with the album unmodified.
void TMakerWindow::closeEvent(QCloseEvent* event)
{
    if (m_job) {
        // Closing cancels a save under way; the album is then not written at all.
        if (QMessageBox::question(this, tr("Saving"), tr("The album is being written. Stop and close?")) !=
            QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // Deleting the job cancels it and waits for it, so it ends before the window closes.
        delete m_job;
        m_job = nullptr;
    }
    if (MaybeSave([this] { close(); })) {
        // Saved or given up by the user: nothing to restore on the next start.
        m_autosave.stop();
        m_drafts->Drop();
        SaveLayout();
        event->accept();
    } else {
        event->ignore();
    }
}

// Writes the album, starting at the current photo, into a fresh temporary folder and hands its
// path to then once written. Returns false without trying when there are no photos, a job runs, or
// a player is still going.
bool TMakerWindow::SaveTrial(std::function<void(const QString& album)> then)
{
    if (m_doc->Photos().isEmpty() || m_job || m_player)
        return false;
    m_playDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quillane-maker-play-XXXXXX");
    if (!m_playDir->isValid()) {
        QMessageBox::critical(this, tr("Cannot play"), tr("No room for a temporary album in %1.").arg(QDir::tempPath()));
        m_playDir.reset();
        return false;
    }
    const QString album = m_playDir->filePath(tr("album"));
    SaveTo(album, [album, then] { then(album); });
    // As in ExportTo: with no job started, the folder is not kept.
    if (!m_job)
        m_playDir.reset();
    return true;
}

void TMakerWindow::Play()
{
    SaveTrial([this](const QString& album) {
        StopMusic();
        // The written album is started directly as a program, with no arguments.
        auto* player = new QProcess(this);
        m_player = player;
        connect(player, &QProcess::finished, this, [this, player] {
            player->deleteLater();
            m_playDir.reset(); // the temporary album goes with its folder
            activateWindow();
        });
        connect(player, &QProcess::errorOccurred, this, [this, player](QProcess::ProcessError e) {
            // Only a failure to start is handled here. Other errors are left to the finished
            // handler.
            if (e != QProcess::FailedToStart)
                return;
            QMessageBox::critical(this, tr("Cannot play"), player->errorString());
            player->deleteLater();
            m_playDir.reset();
        });
        player->start(album, {});
    });
}

void TMakerWindow::PreviewShow()
{
    SaveTrial([this](const QString& album) {
        StopMusic();
        // The screen's proportions, in a window that leaves the maker in sight.
        const QSize size = screen()->size().scaled(screen()->availableSize() * 0.6, Qt::KeepAspectRatio);
        TRandom clock;
        // The preview gets the seed, so it follows its own random order.
        clock.Randomize(); // a new show each time, as the player's
        try {
            auto* preview = new TShowPreview(album, size, clock.Seed(), m_doc->Settings().MusicPath, this);
            // The preview takes over the temporary folder, so it lives as long as the preview
            // does; m_playDir is left empty.
            preview->Keep(std::move(m_playDir)); // the temporary album goes with it
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
            preview->raise();
            preview->activateWindow(); // Esc is its, not the window's behind it
            preview->Start();
        } catch (const std::exception& e) {
            // When construction throws, the temporary folder is still this window's and is dropped
            // here.
            m_playDir.reset();
            QMessageBox::critical(this, tr("Cannot preview"), Sentence(QString::fromStdString(e.what())));
        }
    });
}

void TMakerWindow::ChooseMusic()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Choose music"), RememberedFolder("musicFolder"),
        tr("Music (*.mid *.midi *.wav *.ogg *.mp3 *.flac *.MID *.WAV *.OGG *.MP3 *.FLAC);;All files (*)"));
    if (path.isEmpty())
        return;
    RememberFolder("musicFolder", path);
    try {
        // The result is ignored; only a refusal matters here, so the user hears of it before the
        // music is taken.
        CheckMusic(path.toStdString()); // what saving checks: refused now, not at the save
    } catch (const std::exception& e) {
        QMessageBox::warning(this, tr("Cannot use this music"), Sentence(QString::fromStdString(e.what())));
        return;
    }
    StopMusic();
    Edit([&](TMakerSettings& s) { s.MusicPath = path; }, TMakerDocument::fMusic);
}

void TMakerWindow::PlayMusic()
{
    // Playback always starts afresh. The device is made once and reopened on each play.
    StopMusic();
    if (!m_media)
        m_media = CreateSdlMediaDevice();
    // On a failed open or play the device is closed, and nothing is marked as playing.
    if (!m_media->Open(m_doc->Settings().MusicPath.toStdString(), std::make_shared<TNotifySink>()) ||
        !m_media->Play()) {
        m_media->Close();
        QMessageBox::warning(this, tr("Cannot play the music"),
                             tr("%1 cannot be played.").arg(QDir::toNativeSeparators(m_doc->Settings().MusicPath)));
        return;
    }
    m_musicPlaying = true;
    // The device tells its end to a player's window only; here it is asked now and then.
    m_musicPoll.start();
    RefreshMusic();
}

// Can be called whether or not music is playing. The labels are redone only if it was, so
// RefreshMusic is not called for nothing.
void TMakerWindow::StopMusic()
{
    if (m_media) {
        m_media->Stop();
        m_media->Close();
    }
    m_musicPoll.stop();
    if (m_musicPlaying) {
        m_musicPlaying = false;
        RefreshMusic();
    }
}

// Shows the music's name as the document gives it, bold while playing, and enables the buttons to
// match.
void TMakerWindow::RefreshMusic()
{
    const TMakerSettings& s = m_doc->Settings();
    const bool has = !s.MusicPath.isEmpty();
    if (!has)
        m_music->setText(tr("No music"));
    else if (m_musicPlaying)
        m_music->setText(tr("\u266a Playing: %1").arg(m_doc->MusicName()));
    else
        m_music->setText(m_doc->MusicName());
    QFont font = m_music->font();
    font.setBold(m_musicPlaying);
    m_music->setFont(font);
    m_musicPlay->setEnabled(has && !m_musicPlaying);
    m_musicStop->setEnabled(m_musicPlaying);
    m_musicRemove->setEnabled(has);
    // The blocker stops setChecked from reaching the toggled handler and recording an edit.
    const QSignalBlocker block(m_fitToMusic);
    m_fitToMusic->setChecked(s.FitToMusic);
    m_fitToMusic->setEnabled(has);
}

QString TMakerWindow::RememberedFolder(const char* key) const
{
    const QString folder = QSettings().value(key).toString();
    // Falls back to the home folder when nothing was stored or the stored folder is no longer a
    // folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void TMakerWindow::RememberFolder(const char* key, const QString& fileOrFolder)
{
    // Stores the parent folder of the given path, so "/a/b/x.jpg" stores "/a/b"; a folder passed
    // here stores its own parent.
    QSettings().setValue(key, QFileInfo(fileOrFolder).absolutePath());
}
