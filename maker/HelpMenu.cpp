/*
 * Builds the maker's Help menu and the dialogs behind it. Shortcuts walks the menu bar depth first
 * through Collect, naming each keyed action by its menu path, then adds the window's own keyed
 * actions not met in any menu. Dialog finds an earlier dialog by object name and reuses it, so
 * each of the manual and the shortcuts exists once as the window's child, and ShowShortcuts
 * deletes its old one so the table is rebuilt. ShowAbout shows a modal box with the version and
 * the LicencesHtml table.
 */
#include "HelpMenu.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ManPageHtml.h"

#ifndef QUILLANE_VERSION
// The version shown in About when the build defines none.
#define QUILLANE_VERSION "unknown"
#endif

namespace {

QString Plain(QString text)
{
    // "&Save As…" as the menu shows it; "&&" is a real ampersand.
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace('\x01', '&');
    return text;
}

// An action's name that stays put: the undo actions' text follows the step ("Undo Add
// 3 photos"), their icon text is the bare command.
QString NameOf(const QAction* a)
{
    // A "stableName" property, when set, wins over the text.
    return a->property("stableName").isValid() ? a->property("stableName").toString() : Plain(a->text());
}

// Recurses into submenus, adding each submenu's title and " › " to the path. Every plain action
// goes into `seen`, even one without keys, so the second pass in Shortcuts never lists a menu
// action twice. An action's several shortcuts are joined with ", ".
void Collect(const QMenu* menu, const QString& path, QList<THelpMenu::TShortcut>& out, QList<const QAction*>& seen)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            Collect(a->menu(), path + Plain(a->text()) + QStringLiteral(" \u203a "), out, seen);
            continue;
        }
        seen.append(a);
        QStringList keys;
        for (const QKeySequence& k : a->shortcuts())
            keys.append(k.toString(QKeySequence::NativeText));
        if (!keys.isEmpty())
            out.append({keys.join(QStringLiteral(", ")), path + NameOf(a)});
    }
}

// A dialog of the window's, made once and then brought back.
QDialog* Dialog(QMainWindow* window, const QString& name, const QString& title, QWidget* content)
{
    if (auto* old = window->findChild<QDialog*>(name)) {
        // The earlier dialog already holds its own content, so the fresh content is deleted and
        // the old dialog is brought to the front instead.
        delete content;
        old->show();
        old->raise();
        old->activateWindow();
        return old;
    }
    // Parented to the window, which owns it; it is never deleted on close.
    auto* dialog = new QDialog(window);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close only hides the dialog, so findChild can find it again next time.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
    layout->addWidget(buttons);
    dialog->show();
    return dialog;
}

} // namespace

THelpMenu::THelpMenu(QMainWindow* window) : QMenu(tr("&Help"), window), m_window(window)
{
    QAction* manual = addAction(tr("&Manual"), this, &THelpMenu::ShowManual);
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(tr("&Keyboard Shortcuts"), this, &THelpMenu::ShowShortcuts);
    addSeparator();
    addAction(tr("&About Quillane Album Maker"), this, &THelpMenu::ShowAbout);
    addAction(tr("About &Qt"), qApp, &QApplication::aboutQt);
}

QList<THelpMenu::TShortcut> THelpMenu::Shortcuts(const QMainWindow* window)
{
    QList<TShortcut> out;
    QList<const QAction*> seen;
    for (const QAction* top : window->menuBar()->actions())
        if (top->menu())
            Collect(top->menu(), Plain(top->text()) + QStringLiteral(" \u203a "), out, seen);
    // Keys of the window's own, outside the menus (Esc stops a save).
    for (const QAction* a : window->actions())
        if (!seen.contains(a) && !a->shortcut().isEmpty())
            out.append({a->shortcut().toString(QKeySequence::NativeText), NameOf(a)});
    return out;
}

QString THelpMenu::LicencesHtml()
{
    struct TPart {
        const char* name;
        const char* what;
        const char* licence;
    };
    // What the maker links and what an album's portable bundle carries (packaging/).
    static const TPart parts[] = {
        {"Qt 6", QT_TR_NOOP("windows, pictures, the album's panel"), "LGPL 3"},
        {"SDL2, SDL2_mixer", QT_TR_NOOP("music playback"), "zlib"},
        {"FluidSynth", QT_TR_NOOP("MIDI music"), "LGPL 2.1 or later"},
        {"TimGM6mb", QT_TR_NOOP("the sound font MIDI music is played with"), "GPL 2"},
        {"libjpeg-turbo", QT_TR_NOOP("JPEG photos"), "IJG, BSD 3-clause, zlib"},
        {"libheif, libwebp, libpng, libtiff, Little CMS", QT_TR_NOOP("other photo kinds and their colours"),
         "LGPL 3; BSD 3-clause; libpng; libtiff; MIT"},
        {"FFmpeg (with x264, libvpx, Opus)", QT_TR_NOOP("video export"), "LGPL 2.1 or later; GPL 2 (x264); BSD 3-clause"},
        {"ALSA, PulseAudio client", QT_TR_NOOP("sound output"), "LGPL 2.1 or later"},
        {"zstd", QT_TR_NOOP("the portable album's compression"), "BSD 3-clause"},
        {"DejaVu fonts", QT_TR_NOOP("the player's text"), "Bitstream Vera licence"},
        {"GNU C library", QT_TR_NOOP("in the portable album"), "LGPL 2.1 or later"},
    };
    QString rows;
    for (const TPart& p : parts)
        rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                    .arg(QString::fromUtf8(p.name).toHtmlEscaped(), tr(p.what).toHtmlEscaped(),
                         QString::fromUtf8(p.licence).toHtmlEscaped());
    return "<table cellpadding=\"3\">" + rows + "</table><p>" +
           tr("Their licence texts are installed with them (/usr/share/doc/<i>package</i>/copyright), and every "
              "portable album carries them in its bundle, in share/licenses/.") +
           "</p>";
}

void THelpMenu::ShowManual()
{
    // The man page built into the resources, turned into HTML; when it is absent the browser gets
    // plain text saying where to look.
    QFile page(":/maker/quillane-maker.1");
    auto* browser = new QTextBrowser;
    browser->setObjectName("manualText");
    if (page.open(QIODevice::ReadOnly))
        browser->setHtml(ManPageToHtml(QString::fromUtf8(page.readAll())));
    else
        browser->setPlainText(tr("The manual is not built into this program: run man quillane-maker."));
    QDialog* d = Dialog(m_window, "manual", tr("Quillane Album Maker manual"), browser);
    d->resize(700, 600);
}

void THelpMenu::ShowShortcuts()
{
    const QList<TShortcut> shortcuts = Shortcuts(m_window);
    auto* table = new QTableWidget(int(shortcuts.size()), 2);
    table->setObjectName("shortcutTable");
    table->setHorizontalHeaderLabels({tr("Keys"), tr("Command")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < shortcuts.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(shortcuts[i].Keys));
        table->setItem(i, 1, new QTableWidgetItem(shortcuts[i].Command));
    }
    table->resizeColumnToContents(0);
    // Asked again, it shows the keys as they are now.
    delete m_window->findChild<QDialog*>("shortcuts");
    QDialog* d = Dialog(m_window, "shortcuts", tr("Keyboard shortcuts"), table);
    d->resize(520, 560);
}

void THelpMenu::ShowAbout()
{
    // A modal box on the stack; exec returns only when it is closed.
    QMessageBox box(QMessageBox::NoIcon, tr("About Quillane Album Maker"), {}, QMessageBox::Close, m_window);
    box.setObjectName("about");
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setTextFormat(Qt::RichText);
    box.setText(tr("<h3>Quillane Album Maker %1</h3><p>Makes photo albums that play themselves: one file that "
                   "shows the photos full screen with transitions and music.</p>")
                    .arg(QStringLiteral(QUILLANE_VERSION)) +
                tr("<p>It uses, and its albums carry:</p>") + LicencesHtml());
    box.exec();
}
