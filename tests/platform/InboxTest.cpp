#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ErrorBox.h"
#include "Inbox.h"
#include "QtTestMain.h"
#include "WorkerThread.h"

namespace {

class TCallingThread : public TWorkerThread {
public:
    std::vector<std::thread::id> ranOn;
    int sends = 0;
    std::atomic<int> sent{0};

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
    std::vector<std::string> errors;
    auto old = SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    bool ran = false;
    SendSync([&] { ran = true; });
    EXPECT_TRUE(ran);
    SendSync([] { throw std::runtime_error("broken photo"); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "broken photo");
    SetErrorSink(old);
}

TEST(Inbox, WorkerSendRunsOnUiThreadAndSenderGoesOnAfterAnError)
{
    std::vector<std::string> errors;
    auto old = SetErrorSink([&](const std::string& m) { errors.push_back(m); });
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
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "from worker");
    SetErrorSink(old);
}

TEST(Inbox, WaitForAWorkerInsideASendDoesNotDeadlock)
{
    TVirtualClock clock(/*automatic=*/true);
    SetClock(&clock);
    for (int round = 0; round < 20; ++round) {
        TCallingThread thread;
        thread.Start();
        while (thread.sent.load() < 3)
            ServePending();
        thread.Terminate();
        thread.WaitFor(); // the worker may be blocked in SendSync right now
        EXPECT_TRUE(thread.Finished());
        for (auto id : thread.ranOn)
            EXPECT_EQ(id, std::this_thread::get_id());
    }
    SetClock(nullptr);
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

QUILLANE_QT_TEST_MAIN
