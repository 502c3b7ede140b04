/*
 * The floating control panel of the photo viewer. The constructor builds its background, buttons,
 * labels, thumbnail grid and hide timer. Clicks and grid selections become messages sent through
 * TPanelHost::SendToMain. The main window mirrors its own state back through the Show* methods and
 * reads it with State. Presses on the background or on bare panel start a drag that moves the
 * panel through MoveTo, so it snaps to the screen's edges. Each WMThumbnailReady call appends one
 * thumbnail.
 */
#include "uPhotoIndex.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QWheelEvent>
#include <tuple>

#include "ErrorBox.h"
#include "Messages.h"
#include "TitleStrip.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitPanelResources() { Q_INIT_RESOURCE(assets); }

namespace {
// The description's right edge. With Label1 at x 48, the title strip has 424 − 48 = 376 pixels of
// room.
constexpr int Label2RightEdge = 424;
constexpr int TitleGap = 8; // between the title and the description when they must share
constexpr int ThumbSize = 100;
constexpr int HideAfterMs = 5000;
// A 100-pixel cell has an inner box of 100 − 11 = 89, so arriving pictures already fit it.
static_assert(ThumbSize - 11 == PanelThumbnailBox, "the thumbnail thread decodes for this cell size");

QString Asset(const QString& name) { return QStringLiteral(":/panel/%1.jpg").arg(name); }

// Fills the named state pictures of a button from the embedded assets, without
// resizing it: the button keeps the size the panel gives it.
void LoadButton(TASButton* button, const char* name, std::initializer_list<TASButtonPicture> pictures)
{
    // This array is indexed by the picture slot, so its order must follow the TASButtonPicture
    // values. For example, "next" with the slot whose suffix is "down" reads
    // ":/panel/next-down.jpg".
    static const char* const suffix[] = {"normal",         "disable",        "active",       "down",
                                         "normal-checked", "active-checked", "down-checked", "mask"};
    for (TASButtonPicture slot : pictures) {
        const QString file = Asset(QStringLiteral("%1-%2").arg(QLatin1String(name), QLatin1String(suffix[slot])));
        Guarded([&] { button->LoadPicture(slot, file); });
    }
}

TASButton* MakeButton(QWidget* parent, int left, int top, int width, int height, TASButtonStyle style,
                      const char* hint)
{
    auto* button = new TASButton(parent);
    button->setGeometry(left, top, width, height);
    button->SetStyle(style);
    button->SetAlpha(255);
    button->SetShowHint(true);
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

QLabel* MakeLabel(QWidget* parent, int left, int top, int width, int height, const QString& text, const QFont& font,
                  TColor color)
{
    auto* label = new QLabel(parent);
    // Album texts are shown as they stand, never interpreted as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    label->setPalette(palette);
    // Its own text colour whatever background role the windows around it use.
    label->setForegroundRole(QPalette::WindowText);
    // The label paints no background of its own, so the panel's picture shows around the text.
    label->setAutoFillBackground(false);
    label->setText(text);
    return label;
}
}

QFont PanelFont(int pixelSize, bool bold)
{
    // The substitution is registered once, on the first call. Where that family is not installed,
    // Qt renders it with DejaVu Sans.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

TdlgPhotoIndex::TdlgPhotoIndex(TPanelHost& host, QWidget* parent) : TMagneticForm(parent), m_host(host)
{
    InitPanelResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Album Index"));
    // Nothing under the panel learns of its mouse input: a press here is no click on
    // the photo.
    setAttribute(Qt::WA_NoMousePropagation);
    // Not the main window's background role: the panel's colours are its own.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The panel's colour is the palette's highlight colour. It shows only where the background
    // picture leaves the panel uncovered.
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    setPalette(palette);
    setFont(PanelFont(11));

    // In creation order: later controls paint over earlier ones.
    ImageFace = new TPictureBox(this);
    // At (0, 0) the box's coordinates are the panel's, so its callbacks and the panel's own mouse
    // handlers feed the drag the same points.
    ImageFace->move(0, 0);
    {
        TPanelPicture background;
        Guarded([&] { background.LoadFromFile(Asset(QStringLiteral("background"))); });
        ImageFace->SetPicture(background);
        // Without a picture the box still spans the expanded panel but draws nothing, so the
        // highlight colour shows and presses on it still start a drag.
        if (background.Empty())
            ImageFace->resize(PanelWidth, ExpandedHeight);
    }
    ImageFace->OnMouseDown = [this](Qt::MouseButton b, int x, int y) { PanelTitleMouseDown(b, x, y); };
    ImageFace->OnMouseMove = [this](int x, int y) { PanelTitleMouseMove(x, y); };
    ImageFace->OnMouseUp = [this](Qt::MouseButton b, int x, int y) { PanelTitleMouseUp(b, x, y); };

    btnSlideShow = MakeButton(this, 432, 0, 50, 50, syCheck, "Play/Stop Slide Show (F2)");
    btnSlideShow->SetChecked(false);
    LoadButton(btnSlideShow, "slideshow",
               {bmpNormal, bmpActive, bmpDown, bmpNormalChecked, bmpActiveChecked, bmpDownChecked});
    btnFirst = MakeButton(this, 127, 3, 39, 24, syNormal, "First Page (Home)");
    LoadButton(btnFirst, "first", {bmpNormal, bmpDisable, bmpActive, bmpDown});
    btnPrevious = MakeButton(this, 173, 3, 38, 24, syNormal, "Previous Page (PageUp)");
    LoadButton(btnPrevious, "previous", {bmpNormal, bmpDisable, bmpActive, bmpDown});
    btnNext = MakeButton(this, 219, 3, 37, 24, syNormal, "Next Page (PageDown)");
    LoadButton(btnNext, "next", {bmpNormal, bmpDisable, bmpActive, bmpDown});
    btnLast = MakeButton(this, 261, 3, 38, 24, syNormal, "Last Page (End)");
    LoadButton(btnLast, "last", {bmpNormal, bmpDisable, bmpActive, bmpDown});
    btnSound = MakeButton(this, 3, 3, 30, 24, syCheck, "Play/Stop Music (F3)");
    btnSound->SetChecked(true);
    LoadButton(btnSound, "sound", {bmpNormal, bmpActive, bmpNormalChecked, bmpActiveChecked});
    btnClose = MakeButton(this, 355, 4, 37, 15, syNormal, "Close Album (Esc)");
    LoadButton(btnClose, "close", {bmpNormal, bmpActive});
    btnIncVolume = MakeButton(this, 35, 3, 10, 12, syNormal, "Volume Up (+)");
    LoadButton(btnIncVolume, "volume-up", {bmpNormal, bmpActive});
    btnDecVolume = MakeButton(this, 34, 15, 13, 13, syNormal, "Volume Down (-)");
    LoadButton(btnDecVolume, "volume-down", {bmpNormal, bmpActive});
    LabelVolume = MakeLabel(this, 51, 12, 14, 16, QStringLiteral("10"), PanelFont(13), clLime);
    btnPhotoIndex = MakeButton(this, 18, 32, 24, 24, syCheck, "Show/Hide Thumb view (F5)");
    btnPhotoIndex->SetChecked(false);
    LoadButton(btnPhotoIndex, "thumbview",
               {bmpNormal, bmpActive, bmpDown, bmpNormalChecked, bmpActiveChecked, bmpDownChecked});
    m_title = QStringLiteral("Title");
    m_description = QStringLiteral("Desc");
    Label1 = MakeLabel(this, 48, 33, 35, 20, m_title, PanelFont(16, true), clWhite);
    Label2 = MakeLabel(this, 399, 40, 25, 13, m_description, PanelFont(11), clWhite);
    // Right-aligned, and moved by AutoSizeLabels so that its right edge stays at Label2RightEdge
    // whatever its width.
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A press on a text is not one on the background: it must not drag the panel.
    for (QLabel* label : {LabelVolume, Label1, Label2})
        label->installEventFilter(this);

    // Created last and then raised, so the grid paints over the background and the other controls
    // wherever they overlap.
    ThumbList = new TThumbList(this);
    ThumbList->setFrameShape(QFrame::NoFrame);
    ThumbList->SetFlatScrollBars();
    ThumbList->setGeometry(16, 57, 450, 215);
    ThumbList->SetColor(clWhite);
    ThumbList->SetThumbWidth(ThumbSize);
    ThumbList->SetThumbHeight(ThumbSize);
    ThumbList->SetSortType(stTop);
    ThumbList->SetSeg(4);
    ThumbList->SetFocusColor(clNavy);
    ThumbList->SetBorderColor(clBlack);
    ThumbList->SetBKColor(clWhite);
    ThumbList->SetActiveColor(clAqua);
    // A notified selection change in the grid becomes a WM_GOTOPHOTO request to the main window.
    ThumbList->OnChanged = [this](QObject* s, int o, int n) { ThumbListChanged(s, o, n); };
    ThumbList->OnScrollEnd = [this](QObject* s) { ThumbListScrollEnd(s); };
    ThumbList->raise(); // a window of its own, above every other control

    // A QTimer repeats by default, so once started it calls TimerHideTimer every 5 s until it is
    // stopped.
    TimerHide = new QTimer(this);
    TimerHide->setInterval(HideAfterMs);
    connect(TimerHide, &QTimer::timeout, this, [this] { Guarded([this] { TimerHideTimer(); }); });

    btnSlideShow->OnClick = [this](QObject* s) { btnSlideShowClick(s); };
    btnFirst->OnClick = [this](QObject* s) { btnFirstClick(s); };
    btnPrevious->OnClick = [this](QObject* s) { btnPreviousClick(s); };
    btnNext->OnClick = [this](QObject* s) { btnNextClick(s); };
    btnLast->OnClick = [this](QObject* s) { btnLastClick(s); };
    btnSound->OnClick = [this](QObject* s) { btnSoundClick(s); };
    btnClose->OnClick = [this](QObject* s) { btnCloseClick(s); };
    btnIncVolume->OnClick = [this](QObject* s) { btnIncVolumeClick(s); };
    btnDecVolume->OnClick = [this](QObject* s) { btnDecVolumeClick(s); };
    btnPhotoIndex->OnClick = [this](QObject* s) { btnPhotoIndexClick(s); };

    AutoSizeLabels();
    FormCreate();
}

void TdlgPhotoIndex::FormCreate()
{
    // The panel starts at the top-left at collapsed height, snaps within 20 pixels of an edge, and
    // stays hidden until the main window shows it.
    setGeometry(0, 0, PanelWidth, CollapsedHeight);
    m_dragging = false;
    SetMagnetic(true);
    SetMagneticPower(20);
    hide();
}

void TdlgPhotoIndex::SetClientHeight(int height) { resize(PanelWidth, height); }

void TdlgPhotoIndex::AutoSizeLabels()
{
    LabelVolume->resize(LabelVolume->sizeHint());
    // One line each: a line break would take the text out of the strip.
    QString title = m_title, description = m_description;
    // Line breaks become spaces and carriage returns are removed, so "A\r\nB" shows as "A B".
    for (QString* text : {&title, &description})
        text->replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    Label1->setText(title);
    Label2->setText(description);
    // An empty text asks for width 0, which also drops the gap, so a lone title may use all 376
    // pixels of the strip.
    const TTitleStrip fit = FitTitleStrip(Label2RightEdge - Label1->x(), TitleGap,
                                          title.isEmpty() ? 0 : Label1->sizeHint().width(),
                                          description.isEmpty() ? 0 : Label2->sizeHint().width());
    for (auto [label, text, width] : {std::tuple{Label1, title, fit.Title}, std::tuple{Label2, description, fit.Description}}) {
        // sizeHint still measures the full text set just above, so cut is true exactly when the
        // granted width falls short.
        const bool cut = width < label->sizeHint().width();
        // The text is elided to the granted width with a trailing ellipsis. The <p> wrapper below
        // makes Qt read the tooltip as rich text, which is why the text is escaped: a title
        // containing "<b>" shows those characters.
        if (cut)
            label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
        // The whole text where it had to be cut; as it is, never as markup.
        label->setToolTip(cut ? QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()) : QString());
        label->resize(cut ? width : label->sizeHint().width(), label->sizeHint().height());
    }
    // The description is right-anchored: one 100 pixels wide lands at x 324.
    Label2->move(Label2RightEdge - Label2->width(), Label2->y());
}

void TdlgPhotoIndex::FormShow()
{
    // The album texts are read from the host on each programmatic show, so a new album's title
    // appears without rebuilding the panel.
    m_title = QString::fromStdString(m_host.AlbumTitle());
    m_description = QString::fromStdString(m_host.AlbumDescription());
    AutoSizeLabels();
}

void TdlgPhotoIndex::showEvent(QShowEvent* event)
{
    TMagneticForm::showEvent(event);
    raise();
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show() call reloads the texts.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

bool TdlgPhotoIndex::event(QEvent* event)
{
    // A label's text changed (the volume number): size it again.
    if (event->type() == QEvent::LayoutRequest)
        AutoSizeLabels();
    // Every layout request the panel receives re-fits the labels first, for example one that
    // follows a new volume number.
    return TMagneticForm::event(event);
}

void TdlgPhotoIndex::WMThumbnailReady(int index, const TBitmap& bitmap)
{
    // The cell's place in the grid is its arrival order, not `index`. `index` only names it: 0
    // gives "Cover Page", 3 gives "Page 3".
    TThumb& thumb = ThumbList->AddThumb();
    // The cell keeps its own scaled copy, so the caller may reuse its bitmap once this returns.
    thumb.SetPicture(&bitmap);
    thumb.SetCaption(index == 0 ? QStringLiteral("Cover Page") : QStringLiteral("Page %1").arg(index));
}

void TdlgPhotoIndex::ShowSlideShow(bool on) { btnSlideShow->SetChecked(on); }

void TdlgPhotoIndex::ShowMusic(bool on) { btnSound->SetChecked(on); }

void TdlgPhotoIndex::ShowVolume(int volume) { LabelVolume->setText(QString::asprintf("%d", volume)); }

std::array<QWidget*, 4> TdlgPhotoIndex::MusicControls() const
{
    return {btnSound, btnIncVolume, btnDecVolume, LabelVolume};
}

void TdlgPhotoIndex::HideMusicControls()
{
    // The button is unchecked and all four controls are hidden, so State afterwards reports both
    // Music and MusicControls as false.
    btnSound->SetChecked(false);
    for (QWidget* control : MusicControls())
        control->hide();
}

// If no cell exists yet for the index, SelectIndex ignores it, and the selection is not applied
// when that thumbnail arrives later.
void TdlgPhotoIndex::ShowPhoto(int32_t index, int32_t count)
{
    // With 5 photos, index 0 disables First and Previous and index 4 disables Next and Last. A
    // single photo disables all four.
    btnFirst->setEnabled(index > 0);
    btnPrevious->setEnabled(index > 0);
    btnNext->setEnabled(index < count - 1);
    btnLast->setEnabled(index < count - 1);
    // Unnotified: the main window's own selection is no go-to-photo.
    ThumbList->SelectIndex(index, false);
    ThumbList->update();
}

// This only flips the check; the panel's height changes when FitThumbView runs.
void TdlgPhotoIndex::ToggleThumbView() { btnPhotoIndex->SetChecked(!btnPhotoIndex->Checked()); }

void TdlgPhotoIndex::FitThumbView()
{
    if (btnPhotoIndex->Checked()) {
        // The height is set first, so the snapping in MoveTo works with the taller size. It pulls
        // the bottom onto the screen edge when the bottom lies within 20 pixels of it or beyond.
        SetClientHeight(ExpandedHeight);
        MoveTo(x(), y()); // keeps the taller panel on the screen
    } else {
        SetClientHeight(CollapsedHeight);
    }
}

// Calling start() on a running timer restarts the 5 s countdown.
void TdlgPhotoIndex::StartHideTimer() { TimerHide->start(); }

void TdlgPhotoIndex::StopHideTimer() { TimerHide->stop(); }

TPanelState TdlgPhotoIndex::State() const
{
    TPanelState state;
    state.SlideShow = btnSlideShow->Checked();
    state.Music = btnSound->Checked();
    state.MusicControls = false;
    // isVisibleTo(this) ignores whether the panel itself is shown, so State gives the same answer
    // while the panel is hidden.
    for (const QWidget* control : MusicControls())
        state.MusicControls = state.MusicControls || control->isVisibleTo(this);
    state.Volume = LabelVolume->text();
    state.First = btnFirst->isEnabled();
    state.Previous = btnPrevious->isEnabled();
    state.Next = btnNext->isEnabled();
    state.Last = btnLast->isEnabled();
    state.SelectedPhoto = ThumbList->Selected();
    state.Thumbnails = ThumbList->Count();
    state.ThumbView = btnPhotoIndex->Checked();
    state.HideTimer = TimerHide->isActive();
    return state;
}

void TdlgPhotoIndex::PanelTitleMouseDown(Qt::MouseButton, int x, int y)
{
    // Any button starts a drag. The press point is kept in panel coordinates.
    m_dragging = true;
    m_pressX = x;
    m_pressY = y;
}

// Example: panel at (100, 200), press at (30, 10), pointer now at (40, 15). This calls MoveTo(110,
// 205), after which the pressed point is again at (30, 10).
void TdlgPhotoIndex::PanelTitleMouseMove(int x, int y)
{
    // The point of the background under the pointer stays under it, except where the
    // panel meets a screen edge.
    if (m_dragging)
        MoveTo(this->x() + x - m_pressX, this->y() + y - m_pressY);
}

void TdlgPhotoIndex::PanelTitleMouseUp(Qt::MouseButton, int, int) { m_dragging = false; }

bool TdlgPhotoIndex::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A label does not accept a press, so without this the press would go on to the panel and
    // start a drag. Other events pass through unchanged.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true; // kept by the label; a label does nothing with it
    default:
        return TMagneticForm::eventFilter(watched, event);
    }
}

void TdlgPhotoIndex::mousePressEvent(QMouseEvent* event)
{
    // Presses on bare parts of the panel, outside every child, drag it just like presses on the
    // background.
    event->accept();
    const QPoint pos = event->position().toPoint();
    PanelTitleMouseDown(event->button(), pos.x(), pos.y());
}

void TdlgPhotoIndex::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    PanelTitleMouseMove(pos.x(), pos.y());
}

void TdlgPhotoIndex::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    PanelTitleMouseUp(event->button(), pos.x(), pos.y());
}

void TdlgPhotoIndex::SendCommand(uint32_t command, uintptr_t argument)
{
    // The command travels as wParam and its argument as lParam of a single WM_VIEWERCOMMAND
    // message.
    Guarded([&] { m_host.SendToMain(WM_VIEWERCOMMAND, command, intptr_t(argument)); });
}

void TdlgPhotoIndex::btnFirstClick(QObject*) { SendCommand(cmdFirst, 0); }
void TdlgPhotoIndex::btnPreviousClick(QObject*) { SendCommand(cmdPrevious, 0); }
void TdlgPhotoIndex::btnNextClick(QObject*) { SendCommand(cmdNext, 0); }
void TdlgPhotoIndex::btnLastClick(QObject*) { SendCommand(cmdLast, 0); }
// The argument is the checked state read when the click handler runs: 1 for checked, 0 for not.
void TdlgPhotoIndex::btnSoundClick(QObject*) { SendCommand(cmdMusic, btnSound->Checked() ? 1 : 0); }
void TdlgPhotoIndex::btnSlideShowClick(QObject*) { SendCommand(cmdSlideShow, btnSlideShow->Checked() ? 1 : 0); }
// 1 raises the volume and 0 lowers it.
void TdlgPhotoIndex::btnIncVolumeClick(QObject*) { SendCommand(cmdVolume, 1); }
void TdlgPhotoIndex::btnDecVolumeClick(QObject*) { SendCommand(cmdVolume, 0); }
void TdlgPhotoIndex::btnPhotoIndexClick(QObject*) { SendCommand(cmdThumbView, 0); }

void TdlgPhotoIndex::btnCloseClick(QObject*)
{
    Guarded([this] { m_host.CloseAlbum(); });
}

void TdlgPhotoIndex::ThumbListChanged(QObject*, int OldIndex, int NewIndex)
{
    // Reselecting the current cell sends nothing. Otherwise the new index goes to the main window
    // as wParam.
    if (OldIndex != NewIndex)
        Guarded([&] { m_host.SendToMain(WM_GOTOPHOTO, uintptr_t(NewIndex), 0); });
}

void TdlgPhotoIndex::ThumbListScrollEnd(QObject*) {}

bool TdlgPhotoIndex::PointerOverThumbList(QPoint globalPos) const
{
    // Edges included, against the list's outer size.
    const QPoint topLeft = ThumbList->mapToGlobal(QPoint(0, 0));
    // Both ends are inclusive: a list 450 wide whose left edge is at global x 16 counts x 16
    // through 466, one past its last pixel column.
    return topLeft.x() <= globalPos.x() && globalPos.x() <= topLeft.x() + ThumbList->width() &&
           topLeft.y() <= globalPos.y() && globalPos.y() <= topLeft.y() + ThumbList->height();
}

void TdlgPhotoIndex::FormMouseWheelDown(QPoint globalPos)
{
    // Each step scrolls by a whole cell height, 100 pixels here, and SetVertScrollPosition keeps
    // the result within range.
    if (PointerOverThumbList(globalPos))
        ThumbList->SetVertScrollPosition(ThumbList->VertScrollPosition() + ThumbList->ThumbHeight());
}

void TdlgPhotoIndex::FormMouseWheelUp(QPoint globalPos)
{
    if (PointerOverThumbList(globalPos))
        ThumbList->SetVertScrollPosition(ThumbList->VertScrollPosition() - ThumbList->ThumbHeight());
}

void TdlgPhotoIndex::wheelEvent(QWheelEvent* event)
{
    // One handler call per whole notch of 120; a remainder waits for the next turn.
    m_wheelRemainder += event->angleDelta().y();
    const QPoint globalPos = event->globalPosition().toPoint();
    // Positive deltas mean the wheel turned away from the user, which scrolls up. Deltas of 40
    // scroll once, on the third event. A delta of -250 gives two steps down and leaves -10.
    while (m_wheelRemainder >= 120) {
        m_wheelRemainder -= 120;
        FormMouseWheelUp(globalPos);
    }
    while (m_wheelRemainder <= -120) {
        m_wheelRemainder += 120;
        FormMouseWheelDown(globalPos);
    }
    event->ignore();
}

// Each tick asks the host to act as if the main window had been clicked. The timer keeps firing
// until StopHideTimer is called.
void TdlgPhotoIndex::TimerHideTimer() { m_host.MainFormClick(); }
