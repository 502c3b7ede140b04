#pragma once
#include <QApplication>

// The application object of the player. Every Qt event and timer is delivered through
// notify(); an error that escapes a handler there goes to the error box and the
// program goes on, as with the inbox's calls.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
