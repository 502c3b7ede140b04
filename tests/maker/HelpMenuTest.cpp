// The Help menu: the manual page as the window shows it (worked examples of the page
// macros, and the real page with nothing of its markup left), the shortcut list as the
// actions have their keys, and About with the version and what ships.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include "HelpMenu.h"
#include "MakerWindow.h"
#include "ManPageHtml.h"

namespace {

// Looks only one level down, among the direct items of each menu-bar menu, comparing text with the
// '&' mnemonic markers removed; returns nullptr when nothing matches.
QAction* MenuAction(QMainWindow& window, const QString& menu, const QString& text)
{
    for (QAction* top : window.menuBar()->actions())
        if (top->menu() && top->text().remove('&') == menu)
            for (QAction* a : top->menu()->actions())
                if (a->text().remove('&') == text)
                    return a;
    return nullptr;
}

// QTextDocument drops tags and turns entities into characters, so the About text can be searched
// as plain words.
QString PlainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

} // namespace

TEST(ManPage, MacrosAndEscapesBecomeHtml)
{
    struct TCase {
        const char* roff;
        const char* html;
    };
    // .TH emits nothing, \- becomes -, .B and .I join the running paragraph with spaces, .BR and
    // .RI alternate fonts with no space between their words, <, > and & are escaped, named glyphs
    // become their characters, .PP starts a new paragraph, .br breaks a line, .TP puts its body on
    // an indented line, and .\" lines are dropped.
    const TCase cases[] = {
        {".TH X 1\n.SH NAME\nx \\- does y", "<h2>NAME</h2>\n<p>x - does y</p>\n"},
        {".SS \"Two words\"\nText.", "<h3>Two words</h3>\n<p>Text.</p>\n"},
        {"One\n.B Ctrl+O\nthen", "<p>One <b>Ctrl+O</b> then</p>\n"},
        {".BR Ctrl+Shift+Z .", "<p><b>Ctrl+Shift+Z</b>.</p>\n"},
        {".BR \"quillane-album create\" ,", "<p><b>quillane-album create</b>,</p>\n"},
        {".RI [ PHOTO.jpg ...]", "<p>[<i>PHOTO.jpg</i>...]</p>\n"},
        {"a \\fBbold\\fR and \\fIit\\fP <x> & y", "<p>a <b>bold</b> and <i>it</i> &lt;x&gt; &amp; y</p>\n"},
        {"3840\\(mu2160 \\(em Export\\[u2026]", "<p>3840\u00d72160 \u2014 Export\u2026</p>\n"},
        {"a\n.PP\nb\n.br\nc", "<p>a</p>\n<p>b<br>c</p>\n"},
        {".TP\n.I ~/.config/x\nthe folders.", "<p><i>~/.config/x</i><br>\n&nbsp;&nbsp;&nbsp;&nbsp;the folders.</p>\n"},
        {".\\\" a comment\nkept", "<p>kept</p>\n"},
    };
    // Compared as std::string so that a failure prints both strings in full.
    for (const TCase& c : cases)
        EXPECT_EQ(ManPageToHtml(QString::fromUtf8(c.roff)).toStdString(), c.html) << c.roff;
}

TEST(HelpMenu, TheManualIsTheManPageWithoutItsMarkup)
{
    // The window is shown so that the isVisible check on the manual tells something.
    TMakerWindow window;
    window.show();
    QAction* manual = MenuAction(window, "Help", "Manual");
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->shortcut(), QKeySequence(Qt::Key_F1));
    manual->trigger();
    auto* text = window.findChild<QTextBrowser*>("manualText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    const QString shown = text->toPlainText();
    // One section heading, one .B key, one quoted .BR argument and one \(mu glyph, so each kind of
    // conversion shows in the real page.
    for (const char* part : {"DESCRIPTION", "Ctrl+Shift+O", "quillane-album create", "\u00d7"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part;
    // A line starting with '.' or containing a backslash would be a macro or escape left
    // unconverted.
    for (const QString& line : shown.split('\n')) {
        EXPECT_FALSE(line.startsWith('.')) << line.toStdString();
        EXPECT_FALSE(line.contains('\\')) << line.toStdString();
    }
    manual->trigger(); // again: the same window, not a second one
    EXPECT_EQ(window.findChildren<QTextBrowser*>("manualText").size(), 1);
}

// The list is read off the actions: every key the menus promise, and a key changed at
// run time shows as it now is.
TEST(HelpMenu, ShortcutsAreTheActionsOwn)
{
    TMakerWindow window;
    window.show();
    // Command -> its keys; a desktop may add keys of its own (Alt+Backspace for Undo).
    QHash<QString, QStringList> keys;
    // A command with several keys is split back into a list, and each expected key is checked with
    // contains. Keys a desktop adds therefore pass, and Redo is checked once for each of its two
    // keys.
    for (const THelpMenu::TShortcut& s : THelpMenu::Shortcuts(&window))
        keys[s.Command] = s.Keys.split(", ");
    const std::pair<const char*, const char*> expected[] = {
        {"File › Open Photos or Album…", "Ctrl+O"}, {"File › Add Folder…", "Ctrl+Shift+O"},
        {"File › Save", "Ctrl+S"}, {"File › Save As…", "Ctrl+Shift+S"}, {"File › Play Show", "F5"},
        {"File › Export video…", "Ctrl+Shift+E"}, {"Edit › Undo", "Ctrl+Z"},
        {"Edit › Redo", "Ctrl+Shift+Z"}, {"Edit › Redo", "Ctrl+Y"},
        {"Edit › Move Photos › To the Start", "Ctrl+Home"}, {"Edit › Remove Photos", "Del"},
        {"Help › Manual", "F1"}, {"Stop Saving or Exporting", "Esc"}};
    for (const auto& [command, key] : expected)
        EXPECT_TRUE(keys.value(QString::fromUtf8(command)).contains(key))
            << command << ": " << keys.value(QString::fromUtf8(command)).join(", ").toStdString();

    // The key is changed after the window is built, so the table has to read it from the action
    // when it opens.
    MenuAction(window, "File", "Play Show")->setShortcut(QKeySequence("Ctrl+P"));
    MenuAction(window, "Help", "Keyboard Shortcuts")->trigger();
    auto* table = window.findChild<QTableWidget*>("shortcutTable");
    ASSERT_TRUE(table);
    QStringList shown;
    // Column 0 holds the key and column 1 the command.
    for (int r = 0; r < table->rowCount(); ++r)
        shown.append(table->item(r, 0)->text() + " = " + table->item(r, 1)->text());
    EXPECT_TRUE(shown.contains(QString::fromUtf8("Ctrl+P = File \u203a Play Show"))) << shown.join('\n').toStdString();
    // The old key must be gone, not listed next to the new one.
    EXPECT_FALSE(shown.join('\n').contains("F5 ="));
}

TEST(HelpMenu, AboutNamesTheVersionAndWhatShipsWithItsLicence)
{
    TMakerWindow window;
    window.show();
    QString said;
    // The About box blocks inside trigger(); a zero timer fires from its event loop, finds the box
    // as the active modal widget, reads it and closes it so that trigger() returns. ASSERT_TRUE
    // here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        said = PlainText(box->text());
        box->close();
    });
    MenuAction(window, "Help", "About Quillane Album Maker")->trigger();
    EXPECT_TRUE(said.contains(QUILLANE_VERSION)) << said.toStdString();
    // Each library name must appear in the box, along with where the licences are installed.
    for (const char* part : {"Qt 6", "LGPL 3", "SDL2_mixer", "libjpeg-turbo", "TimGM6mb", "FluidSynth", "FFmpeg",
                             "share/licenses"})
        EXPECT_TRUE(said.contains(part)) << part << " in: " << said.toStdString();
}
