// quillane-maker: makes Quillane albums in a window. `quillane-maker PHOTO...` starts
// a new album with those photos, `quillane-maker ALBUM` opens an album for editing.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <csignal>

#include "MakerWindow.h"

int main(int argc, char** argv)
{
    // A save past a file size limit (ulimit -f) fails like one to a full disk, with a
    // message, instead of the signal ending the maker with its window and the work in it.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillane");
    QApplication::setApplicationName("quillane-maker");
    QApplication::setApplicationDisplayName(QApplication::translate("main", "Quillane Album Maker"));
    QApplication::setDesktopFileName("quillane-maker");
    QApplication::setWindowIcon(QIcon::fromTheme("quillane-maker", QIcon(":/maker/quillane-maker.svg")));
    // The desktop's language for Qt's own dialogs, and ours where a translation exists.
    QTranslator qtTranslator, ownTranslator;
    if (qtTranslator.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    if (ownTranslator.load(QLocale(), "quillane-maker", "_", "/usr/share/quillane/translations"))
        app.installTranslator(&ownTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "Makes photo albums that play themselves."));
    parser.addHelpOption();
    parser.addPositionalArgument("files", QApplication::translate("main", "Photos for a new album, or one album to edit."),
                                 "[PHOTO...|ALBUM]");
    parser.process(app);

    TMakerWindow window;
    window.show();
    window.OfferRecovery(); // what a maker that stopped without closing left
    window.OpenArguments(parser.positionalArguments());
    return app.exec();
}
