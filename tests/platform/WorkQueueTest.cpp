// The worker queue: jobs run one at a time on its own thread in queue order, an edit
// can put one first, and a stop drops what has not begun while the job under way
// finishes. Every wait here is on a latch the other side counts down: no timing.
#include <gtest/gtest.h>

#include <deque>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WorkQueue.h"

namespace {

// What the worker did, read by the test thread after a latch or the join.
struct TLog {
    std::mutex mutex;
    std::vector<int> jobs;
    std::vector<std::thread::id> threads;
    void Add(int job)
    {
        std::lock_guard lock(mutex);
        jobs.push_back(job);
        threads.push_back(std::this_thread::get_id());
    }
};

TEST(WorkQueue, RunsJobsInQueueOrderOnItsOwnThreadAndAnEditCanPutOneFirst)
{
    TLog log;
    std::latch firstBegun(1), mayGoOn(1), allDone(6);
    std::thread::id startedOn;
    TWorkQueue<int> queue(
        [&](int job) {
            if (job == 0) {
                firstBegun.count_down();
                mayGoOn.wait(); // the rest is queued meanwhile
            }
            log.Add(job);
            allDone.count_down();
        },
        [&] { startedOn = std::this_thread::get_id(); });
    queue.Post(0);
    firstBegun.wait();
    queue.Post(1);
    queue.Post(2);
    queue.Edit([](std::deque<int>& jobs) { jobs.insert(jobs.end(), {3, 4}); });
    queue.Edit([](std::deque<int>& jobs) { jobs.push_front(9); });
    mayGoOn.count_down();
    allDone.wait();

    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.jobs, (std::vector<int>{0, 9, 1, 2, 3, 4}));
    EXPECT_NE(startedOn, std::this_thread::get_id());
    for (const std::thread::id& id : log.threads)
        EXPECT_EQ(id, startedOn) << "every job on the one worker, after its start";
}

TEST(WorkQueue, StopDropsWhatHasNotBegunAndTheJobUnderWayFinishes)
{
    TLog log;
    std::latch firstBegun(1), mayGoOn(1);
    auto queue = std::make_unique<TWorkQueue<int>>([&](int job) {
        if (job == 0) {
            firstBegun.count_down();
            mayGoOn.wait();
        }
        log.Add(job);
    });
    queue->Post(0);
    queue->Post(1);
    firstBegun.wait();
    queue->Post(2);
    queue->Stop();
    queue->Post(3); // after the stop: never begun either
    mayGoOn.count_down();
    queue.reset(); // joins
    EXPECT_EQ(log.jobs, std::vector<int>{0});

    // Stopped before its worker first looked at the queue: a job posted before the stop
    // never begins either.
    std::latch stopped(1);
    auto late = std::make_unique<TWorkQueue<int>>([&](int job) { log.Add(job); }, [&] { stopped.wait(); });
    late->Post(5);
    late->Stop();
    stopped.count_down();
    late.reset();
    EXPECT_EQ(log.jobs, std::vector<int>{0});
}

} // namespace
