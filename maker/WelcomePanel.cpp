/*
 * Lays out the heading, hint, buttons and note of the welcome panel, then keeps it placed through
 * Follow. Follow runs on viewport resizes (seen through the event filter) and on row and reset
 * signals of the model present at construction. Each time, it shows the panel only while the model
 * has no rows and centres it within the viewport.
 */
#include "WelcomePanel.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TWelcomePanel::TWelcomePanel(QAbstractItemView* view) : QWidget(view->viewport()), m_view(view)
{
    setObjectName("welcome");
    auto* heading = new QLabel(tr("Start an album"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    heading->setFont(big);
    auto* hint = new QLabel(tr("Add photos with Ctrl+O or drop them here."));
    auto* note = new QLabel(tr("Whole folders too. The photos stay where they are: saving makes one file "
                               "that plays the show on any Linux computer."));
    note->setWordWrap(true);
    for (QLabel* l : {heading, hint, note})
        l->setAlignment(Qt::AlignCenter);
    auto* photos = new QPushButton(tr("Add Photos…"));
    auto* folder = new QPushButton(tr("Add a Folder…"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(photos);
    buttons->addWidget(folder);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(hint);
    // Half a line of space between the hint and the buttons.
    layout->addSpacing(hint->fontMetrics().lineSpacing() / 2);
    layout->addLayout(buttons);
    layout->addWidget(note);
    // Caps the panel at one and a half times the hint's width, so the note wraps to about that
    // width.
    setMaximumWidth(hint->fontMetrics().horizontalAdvance(hint->text()) * 3 / 2);
    connect(photos, &QPushButton::clicked, this, &TWelcomePanel::AddPhotosClicked);
    connect(folder, &QPushButton::clicked, this, &TWelcomePanel::AddFolderClicked);

    view->viewport()->installEventFilter(this);
    // The model may be set later or replaced: follow whichever it is at each change.
    auto follow = [this] { Follow(); };
    if (QAbstractItemModel* model = view->model()) {
        connect(model, &QAbstractItemModel::rowsInserted, this, follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
        connect(model, &QAbstractItemModel::modelReset, this, follow);
    }
    Follow();
}

bool TWelcomePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        Follow();
    // The base filter lets the resize go on to the viewport.
    return QWidget::eventFilter(watched, event);
}

void TWelcomePanel::Follow()
{
    const QAbstractItemModel* model = m_view->model();
    // No model counts as empty.
    setVisible(!model || model->rowCount() == 0);
    const QRect area = m_view->viewport()->rect();
    // Leaves 12 pixels on each side of the viewport, at least 1 pixel wide: in an 800-wide
    // viewport with a 450 maximum, the width is 450 and x is 400 - 225 = 175.
    const int width = std::max(1, std::min(area.width() - 24, maximumWidth()));
    // The height follows the wrapped note's height for that width when the layout reports one, and
    // never exceeds the viewport's height.
    const int height = std::min(area.height(), hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
    setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
}
