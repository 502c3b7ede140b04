#pragma once
#include <QGroupBox>
#include <QList>
#include <optional>

#include "ShowSection.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class TMakerDocument;

// The selected photos' own show settings: hold time, motion and its easing, caption text,
// place and size. Every change goes to all the selected photos through the document, one
// undoable step; a setting the selected photos do not share reads "Mixed" until it is
// set. The panel only mirrors the document; its fields are children it owns, the
// document is the window's.
class TShowSettingsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TShowSettingsPanel(TMakerDocument* doc, QWidget* parent = nullptr);

    // The photos the fields show and edit (rows of the document, any order).
    void SetRows(QList<int> rows);
    // The screen the show is for: a new custom motion's frames take its proportions.
    void SetScreen(QSize screen) { m_screen = screen; }
    // Off while a job writes the album: nothing may change it then.
    void SetEditable(bool editable);
    // Shows the document's values for the rows again.
    void Refresh();

private:
    // The value all the rows share, or nothing when they differ.
    template <typename T, typename Get>
    std::optional<T> Shared(Get get) const;

    TMakerDocument* m_doc;
    QList<int> m_rows;
    QSize m_screen;
    bool m_editable = true;
    QDoubleSpinBox* m_hold;
    QComboBox* m_motion;
    QComboBox* m_easing;
    QLineEdit* m_caption;
    QComboBox* m_place;
    QSpinBox* m_size;
};
