/*
 * Checks that exceptions thrown from zero-delay timers or from a widget's event handler reach the
 * error box while the event loop keeps running. It also sets up the guarded application and the
 * inbox that every test in this file runs under.
 */
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ErrorCapture.h"
#include "GuardedApplication.h"
#include "Inbox.h"

// An error escaping a timer or an event handler reaches the error box, and the event
// loop goes on with the next event.
TEST(GuardedApplication, ErrorsInTimersAndEventsGoToTheBoxAndTheLoopGoesOn)
{
    TErrorCapture errors;
    class TThrowingWidget : public QWidget {
    protected:
        void customEvent(QEvent*) override { throw std::runtime_error("event failed"); }
    } widget;
    bool later = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("timer failed"); });
    QTimer::singleShot(0, [&] { QCoreApplication::postEvent(&widget, new QEvent(QEvent::User)); });
    // A thrown value that is not a std::exception reaches the box as "Unknown error", as the
    // expected list shows.
    QTimer::singleShot(0, [&] { throw 42; });
    QTimer::singleShot(0, [&] {
        later = true;
        // Quit is queued rather than called, so it runs after the user event that was posted
        // earlier.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(later);
    EXPECT_EQ(errors.Errors(), (std::vector<std::string>{"timer failed", "Unknown error", "event failed"}));
}

int main(int argc, char** argv)
{
    // The application exists before the inbox is set up, and it still exists when the inbox is
    // shut down.
    TGuardedApplication app(argc, argv);
    InitInbox();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    ShutdownInbox();
    return rc;
}
