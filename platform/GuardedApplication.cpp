/*
 * Catches any exception that escapes Qt's event delivery and shows it in the error box; that event
 * then counts as not handled.
 */
#include "GuardedApplication.h"

#include <exception>

#include "ErrorBox.h"

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
    return false;
}
