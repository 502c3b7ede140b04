/*
 * Edits the show settings of the selected photo rows: each field's user signal sends one
 * TMakerDocument setter for all of m_rows, and Refresh rebuilds every field from the document
 * whenever the rows, editability or PhotoShowChanged call for it. A field shows a value only when
 * Shared finds every selected photo agreeing on it, and otherwise its Mixed placeholder or special
 * text. Refresh sets fields under QSignalBlocker, or fields listen only to user signals
 * (activated, textEdited), so showing a value never writes it back.
 */
#include "ShowSettingsPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "MakerDocument.h"

namespace {

// The hold field's lowest value: the album's interval, or several times at once.
const char* const IntervalText = QT_TRANSLATE_NOOP("TShowSettingsPanel", "As the interval");
// Shown in combo boxes with no current item, and as the special text of the hold and size fields
// at their minimum.
const char* const MixedText = QT_TRANSLATE_NOOP("TShowSettingsPanel", "Mixed");

// Shows `value` in a combo box by its item data, or its "Mixed" placeholder.
void ShowChoice(QComboBox* box, std::optional<int> value)
{
    const QSignalBlocker block(box);
    // Index -1 clears the box, which then shows its placeholder; findData also gives -1 for a
    // value not among the items.
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

} // namespace

template <typename T, typename Get>
std::optional<T> TShowSettingsPanel::Shared(Get get) const
{
    // Empty until the first valid row; stays nullopt when no row is valid.
    std::optional<T> shared;
    for (const int row : m_rows) {
        // Rows beyond the photos are skipped rather than read.
        if (row < 0 || row >= m_doc->Photos().size())
            continue;
        const T value = get(m_doc->Photos()[row].Show);
        // The first disagreement settles it: nullopt, the Mixed case.
        if (shared && *shared != value)
            return std::nullopt;
        shared = value;
    }
    return shared;
}

TShowSettingsPanel::TShowSettingsPanel(TMakerDocument* doc, QWidget* parent)
    : QGroupBox(tr("Selected photos"), parent), m_doc(doc)
{
    m_hold = new QDoubleSpinBox;
    // 0 is the special value meaning the album's interval; the top is MaxHoldMs in seconds.
    m_hold->setRange(0, MaxHoldMs / 1000.0);
    m_hold->setDecimals(1);
    // Arrows step by the shortest hold allowed.
    m_hold->setSingleStep(MinHoldMs / 1000.0);
    m_hold->setSuffix(tr(" s"));
    m_hold->setSpecialValueText(tr(IntervalText));
    // Wide enough for its longest words, not for an hour's digits.
    m_hold->setMinimumWidth(m_hold->fontMetrics().horizontalAdvance(tr(IntervalText)) + 40);
    m_hold->setAccessibleName(tr("Selected photos' time"));
    m_hold->setToolTip(tr("How long the selected photos stay, from 0.1 s to an hour; "
                          "at 0 they stay for the album's interval."));

    m_motion = new QComboBox;
    m_motion->addItem(tr("None"), int(TMotionKind::None));
    m_motion->addItem(tr("Auto"), int(TMotionKind::Auto));
    m_motion->addItem(tr("Custom"), int(TMotionKind::Custom));
    m_motion->setAccessibleName(tr("Selected photos' motion"));
    m_motion->setToolTip(tr("None: the photo stands still. Auto: a slow zoom and drift, in and out in turn. "
                            "Custom: from the Start frame to the End frame, which are dragged on the large photo "
                            "by their inside to move them and by their corners to size them."));
    m_easing = new QComboBox;
    m_easing->addItem(tr("Steady"), int(TEasing::Linear));
    m_easing->addItem(tr("Gentle"), int(TEasing::EaseInOut));
    m_easing->setToolTip(tr("Steady: the same pace throughout. Gentle: a soft start and stop."));
    m_easing->setAccessibleName(tr("Selected photos' easing"));

    m_caption = new QLineEdit;
    m_caption->setAccessibleName(tr("Selected photos' caption"));
    m_caption->setToolTip(tr("Text drawn over the selected photos, as it is written (nothing in it is markup)."));
    m_place = new QComboBox;
    m_place->addItem(tr("Bottom"), int(TCaptionPlace::Bottom));
    m_place->addItem(tr("Top"), int(TCaptionPlace::Top));
    m_place->setAccessibleName(tr("Selected photos' caption place"));
    m_size = new QSpinBox;
    // Whole per cents of the screen's height; 0 only ever shows "Mixed".
    m_size->setRange(0, MaxCaptionPermille / 10);
    m_size->setSuffix(tr(" %"));
    // Special text at 0, which the minimum allows only for mixed sizes.
    m_size->setSpecialValueText(tr(MixedText));
    m_size->setAccessibleName(tr("Selected photos' caption size"));
    m_size->setToolTip(tr("The text's line height as a share of the screen's height."));
    // Placeholders show only while a box has no current item, which ShowChoice sets for
    // disagreeing rows.
    for (QComboBox* box : {m_motion, m_easing, m_place})
        box->setPlaceholderText(tr(MixedText));

    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* form = new QFormLayout(this);
    // Each label is its field's buddy, so its & mnemonic focuses the field.
    auto addRow = [&](const QString& label, QWidget* field) {
        auto* l = new QLabel(label);
        l->setBuddy(field);
        form->addRow(l, field);
    };
    addRow(tr("&Hold:"), m_hold);
    addRow(tr("&Pan and zoom:"), m_motion);
    addRow(tr("Easin&g:"), m_easing);
    addRow(tr("Te&xt:"), m_caption);
    addRow(tr("Text &band:"), m_place);
    addRow(tr("Text size:"), m_size);

    connect(m_hold, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        // Seconds become whole milliseconds: 2.5 s gives 2500, and 0 stores 0, the album's
        // interval.
        m_doc->SetPhotoHold(m_rows, uint32_t(std::lround(seconds * 1000)));
    });
    // activated fires only on a user's choice, never on ShowChoice's setCurrentIndex.
    connect(m_motion, &QComboBox::activated, this,
            [this] { m_doc->SetPhotoMotionKind(m_rows, TMotionKind(m_motion->currentData().toInt()), m_screen); });
    connect(m_easing, &QComboBox::activated, this,
            [this] { m_doc->SetPhotoEasing(m_rows, TEasing(m_easing->currentData().toInt())); });
    connect(m_caption, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_doc->SetPhotoCaption(m_rows, text); });
    connect(m_place, &QComboBox::activated, this,
            [this] { m_doc->SetPhotoCaptionPlace(m_rows, TCaptionPlace(m_place->currentData().toInt())); });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int percent) {
        if (percent > 0) // not "Mixed"
            m_doc->SetPhotoCaptionSize(m_rows, uint16_t(percent * 10));
    });
    // Each change the document reports redraws the panel.
    connect(m_doc, &TMakerDocument::PhotoShowChanged, this, &TShowSettingsPanel::Refresh);
    Refresh();
}

void TShowSettingsPanel::SetRows(QList<int> rows)
{
    // Sorted ascending; a duplicated row only makes Shared compare a value with itself.
    std::sort(rows.begin(), rows.end());
    m_rows = rows;
    Refresh();
}

void TShowSettingsPanel::SetEditable(bool editable)
{
    m_editable = editable;
    Refresh();
}

void TShowSettingsPanel::Refresh()
{
    // Rows that no longer name a photo are dropped before anything is read or sent.
    m_rows.removeIf([this](int row) { return row < 0 || row >= m_doc->Photos().size(); });
    // Nothing selected, or not editable, disables the fields; easing is handled below.
    const bool on = m_editable && !m_rows.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(m_hold), static_cast<QWidget*>(m_motion),
                       static_cast<QWidget*>(m_caption), static_cast<QWidget*>(m_place),
                       static_cast<QWidget*>(m_size)})
        w->setEnabled(on);

    const auto hold = Shared<uint32_t>([](const TShowPhoto& s) { return s.HoldMs; });
    {
        const QSignalBlocker block(m_hold);
        // With rows agreeing, or none, 0 reads as the interval; with differing holds it reads
        // Mixed at 0.
        const QString special = hold || m_rows.isEmpty() ? tr(IntervalText) : tr(MixedText);
        if (m_hold->specialValueText() != special)
            m_hold->setSpecialValueText(special);
        const double seconds = hold ? *hold / 1000.0 : 0;
        // Compared in milliseconds so float noise does not reset the value; 1.5 s and 1500 ms
        // match.
        if (std::lround(m_hold->value() * 1000) != std::lround(seconds * 1000))
            m_hold->setValue(seconds);
    }
    const auto motion = Shared<int>([](const TShowPhoto& s) { return int(s.Motion.Kind); });
    // No selection shows defaults: no motion, steady easing, bottom band.
    ShowChoice(m_motion, m_rows.isEmpty() ? std::optional<int>(int(TMotionKind::None)) : motion);
    // Easing matters to custom motions only; auto keeps its own steady pace.
    m_easing->setEnabled(on && motion == int(TMotionKind::Custom));
    ShowChoice(m_easing, m_rows.isEmpty() ? std::optional<int>(int(TEasing::Linear))
                                          : Shared<int>([](const TShowPhoto& s) { return int(s.Motion.Easing); }));

    const auto text = Shared<std::string>([](const TShowPhoto& s) { return s.Caption.Text; });
    // The placeholder says Mixed only when texts differ; the field itself is then empty.
    m_caption->setPlaceholderText(text || m_rows.isEmpty() ? tr("No caption") : tr(MixedText));
    // Left alone while it says the same: the cursor stays where the user types.
    const QString shown = text ? QString::fromStdString(*text) : QString();
    if (m_caption->text() != shown)
        m_caption->setText(shown);
    ShowChoice(m_place, m_rows.isEmpty() ? std::optional<int>(int(TCaptionPlace::Bottom))
                                         : Shared<int>([](const TShowPhoto& s) { return int(s.Caption.Place); }));
    const auto size = Shared<int>([](const TShowPhoto& s) { return int(s.Caption.SizePermille); });
    {
        const QSignalBlocker block(m_size);
        // Permille rounds to the nearest percent: 125 gives 13, 124 gives 12; mixed sizes give 0,
        // the Mixed text.
        const int percent = m_rows.isEmpty() ? DefaultCaptionPermille / 10 : size ? (*size + 5) / 10 : 0;
        // Mixed sizes are the only way to 0; typing cannot go below 1 %.
        // Each only when it changes: setting a spin box again puts its cursor at the end.
        const int minimum = percent == 0 ? 0 : MinCaptionPermille / 10;
        if (m_size->minimum() != minimum)
            m_size->setMinimum(minimum);
        if (m_size->value() != percent)
            m_size->setValue(percent);
    }
}
