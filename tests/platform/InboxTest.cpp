#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <sched.h>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ErrorBox.h"
#include "ErrorCapture.h"
#include "Inbox.h"
#include "QtTestMain.h"
#include "WorkerThread.h"

namespace {

// Sends to the UI thread in a loop until stopped, counting what got through.
class TCallingThread : public TWorkerThread {
public:
    std::vector<std::thread::id> ranOn; // touched only on the UI thread
    std::atomic<int> sent{0};

    ~TCallingThread() override
    {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override
    {
        while (!Terminated()) {
            SendSync([this] { ranOn.push_back(std::this_thread::get_id()); });
            ++sent;
            Clock().Sleep(1);
        }
    }
};

} // namespace

TEST(Inbox, DirectCallOnTheUiThreadAndErrorsGoToTheBox)
{
    TErrorCapture errors;
    bool ran = false;
    SendSync([&] { ran = true; });
    EXPECT_TRUE(ran);
    SendSync([] { throw std::runtime_error("broken photo"); });
    EXPECT_EQ(errors.Errors(), std::vector<std::string>{"broken photo"});
}

TEST(Inbox, WorkerSendRunsOnUiThreadAndSenderGoesOnAfterAnError)
{
    TErrorCapture errors;
    std::thread::id ranOn;
    bool after = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        SendSync([&] { ranOn = std::this_thread::get_id(); });
        SendSync([] { throw std::runtime_error("from worker"); });
        after = true;
        done = true;
        WakeInbox();
    });
    ServeUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(after);
    EXPECT_EQ(errors.Errors(), std::vector<std::string>{"from worker"});
}

TEST(Inbox, WaitForAWorkerInsideASendDoesNotDeadlock)
{
    TVirtualClock clock(/*automatic=*/true);
    TClockScope clockScope(clock);
    for (int round = 0; round < 5; ++round) {
        TCallingThread thread;
        thread.Start();
        while (thread.sent.load() < 3)
            ServePending();
        WaitForPendingCalls(1); // the worker is blocked in its send right now
        thread.Terminate();
        thread.WaitFor();
        EXPECT_TRUE(thread.Finished());
        EXPECT_GE(thread.ranOn.size(), 4u); // the send it was inside was served
        for (auto id : thread.ranOn)
            EXPECT_EQ(id, std::this_thread::get_id());
    }
}

// While the UI thread waits for a worker, only the inbox runs: no timer, posted call
// or input handler may run inside the wait.
TEST(Inbox, WaitServesOnlyTheInbox)
{
    TVirtualClock clock(/*automatic=*/true);
    TClockScope clockScope(clock);
    bool timerFired = false;
    bool postedRan = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { timerFired = true; });
    timer.start(0);
    QMetaObject::invokeMethod(&timer, [&] { postedRan = true; }, Qt::QueuedConnection);

    TCallingThread thread;
    thread.Start();
    WaitForPendingCalls(1);
    thread.Terminate();
    thread.WaitFor();
    EXPECT_FALSE(thread.ranOn.empty());
    EXPECT_FALSE(timerFired);
    EXPECT_FALSE(postedRan);

    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(postedRan);
}

TEST(Inbox, EventLoopServesSends)
{
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        SendSync([&] { value = 42; });
        done = true;
    });
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(value, 42);
}

// Without a sink of its own the error box is a message box, which only the UI thread
// may make: an error reported on a worker is shown there, and the worker waits for it.
TEST(ErrorBox, WorkerErrorIsShownOnTheUiThread)
{
    QString shownText;
    std::thread::id shownOn;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownText = box->text();
            shownOn = std::this_thread::get_id();
            box->accept();
        }
    });
    closer.start(1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ShowError("The photo could not be read");
        done = true;
        WakeInbox();
    });
    ServeUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(shownText, QStringLiteral("The photo could not be read"));
    EXPECT_EQ(shownOn, std::this_thread::get_id());
}

TEST(VirtualClock, ManualSleepWaitsForAdvance)
{
    TVirtualClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.Sleep(100);
        woke = true;
    });
    clock.WaitForSleepers(1);
    clock.Advance(99);
    EXPECT_FALSE(woke.load());
    clock.Advance(1);
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(clock.GetTickCount(), 100u);
}

// A worker that sleeps on the virtual clock and sends to the UI thread between sleeps
// can be stepped one tick at a time, and switching to automatic releases it.
TEST(VirtualClock, TicksAreCountedWhileTheInboxIsServed)
{
    TVirtualClock clock;
    TClockScope clockScope(clock);
    class TTicker : public TWorkerThread {
    public:
        std::vector<uint32_t> seenAt; // UI thread only
        ~TTicker() override
        {
            Terminate();
            WaitFor();
        }

    protected:
        void Execute() override
        {
            while (!Terminated()) {
                Clock().Sleep(100);
                const uint32_t now = Clock().GetTickCount();
                SendSync([this, now] { seenAt.push_back(now); });
            }
        }
    } ticker;
    ticker.Start();
    for (int tick = 0; tick < 3; ++tick) {
        clock.WaitForSleepers(1);
        const size_t n = clock.SleepCount();
        clock.Advance(100);
        ServeUntil([&] { return clock.SleepCount() > n; }); // the next sleep has begun
    }
    EXPECT_EQ(ticker.seenAt, (std::vector<uint32_t>{100, 200, 300}));
    ticker.Terminate();
    clock.SetAutomatic(true); // wakes the sleeper so it can see its stop request
    ticker.WaitFor();
    EXPECT_TRUE(ticker.Finished());
}

// A worker pausing on a clock that never moves still stops at once when asked.
TEST(VirtualClock, PauseEndsOnAStopRequest)
{
    TVirtualClock clock;
    TClockScope clockScope(clock);
    class TPauser : public TWorkerThread {
    public:
        std::atomic<int> passes{0};
        ~TPauser() override
        {
            Terminate();
            WaitFor();
        }

    protected:
        void Execute() override
        {
            while (Pause(100))
                ++passes;
        }
    } pauser;
    pauser.Start();
    clock.WaitForSleepers(1);
    clock.Advance(100);
    ServeUntil([&] { return clock.SleepCount() >= 2; }); // asleep again, for good
    pauser.Terminate();
    pauser.WaitFor();
    EXPECT_TRUE(pauser.Finished());
    EXPECT_EQ(pauser.passes.load(), 1);
    EXPECT_EQ(clock.GetTickCount(), 100u);
}

// A library may end the program with exit() while a worker waits in SendSync (Qt does
// when the display goes away): the exit must not wait for that worker.
TEST(InboxDeathTest, ExitWhileAWorkerWaitsInASendEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] { SendSync([] {}); }).detach();
            WaitForPendingCalls(1);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

namespace {

// Lowers itself, says so, then idles until asked to stop and notes its policy then.
class TLoweredThread : public TWorkerThread {
public:
    std::atomic<int> loweredPolicy{-1};
    std::atomic<int> policyWhenStopping{-1};
    ~TLoweredThread() override
    {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override
    {
        SetLowestPriority();
        loweredPolicy = sched_getscheduler(0);
        SendSync([] {});
        while (Pause(1000000)) {
        }
        policyWhenStopping = sched_getscheduler(0);
    }
};

} // namespace

// A thread that runs at the lowest priority is back at the normal one as soon as it is
// asked to stop: whoever waits for it next does not wait on a thread that only gets the
// processor when nothing else wants it.
TEST(WorkerThread, StopRequestBringsALoweredThreadBackToNormalPriority)
{
    TLoweredThread thread;
    thread.Start();
    WaitForPendingCalls(1);
    ServePending();
    EXPECT_NE(thread.loweredPolicy.load(), SCHED_OTHER);
    thread.Terminate();
    thread.WaitFor();
    EXPECT_EQ(thread.policyWhenStopping.load(), SCHED_OTHER);
}

QUILLANE_QT_TEST_MAIN
