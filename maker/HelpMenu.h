#pragma once
#include <QList>
#include <QMenu>
#include <QString>

class QMainWindow;

// The maker's Help menu: the manual (the same text as its man page), the keyboard
// shortcuts as the window's own actions have them at the moment they are asked for,
// and About with the version and the licences of everything the program and its albums
// carry. The dialogs are the window's children, one of each at a time.
class THelpMenu : public QMenu {
    Q_OBJECT
public:
    explicit THelpMenu(QMainWindow* window);

    struct TShortcut {
        QString Keys;    // as the desktop writes them: "Ctrl+Shift+S"
        QString Command; // where it is and what it is called: "File › Save As…"
    };
    // Every action of `window` with a key, in menu order, then those outside the menus.
    static QList<TShortcut> Shortcuts(const QMainWindow* window);
    // The components an album or the maker carries, each with its licence.
    static QString LicencesHtml();

private:
    void ShowManual();
    void ShowShortcuts();
    void ShowAbout();
    QMainWindow* m_window;
};
