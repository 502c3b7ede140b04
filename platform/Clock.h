#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The time source of the worker threads. Production code calls Clock().Sleep and
// Clock().GetTickCount; tests install a TVirtualClock so no test waits on wall time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t GetTickCount() = 0; // milliseconds, wrapping at 2^32
    virtual void Sleep(uint32_t ms) = 0;
    // Sleeps ms, or less when stop() turns true; whoever makes it true calls Wake()
    // afterwards. stop() is evaluated under the clock's lock.
    virtual void SleepUnless(uint32_t ms, const std::function<bool()>& stop) = 0;
    virtual void Wake() = 0;
};

class TRealClock final : public IClock {
public:
    uint32_t GetTickCount() override;
    void Sleep(uint32_t ms) override;
    void SleepUnless(uint32_t ms, const std::function<bool()>& stop) override;
    void Wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// A clock that moves only when told. In manual mode Sleep blocks until Advance has
// moved time past the sleeper's wake-up; in automatic mode Sleep advances time itself
// and returns at once. Every Sleep is recorded.
//
// A thread's sleeps can be counted from the UI thread while it serves the inbox:
//   const size_t n = clock.SleepCount();
//   clock.Advance(100);
//   ServeUntil([&] { return clock.SleepCount() > n; }); // each Sleep wakes the inbox
class TVirtualClock final : public IClock {
public:
    explicit TVirtualClock(bool automatic = false) : m_automatic(automatic) {}

    uint32_t GetTickCount() override;
    void Sleep(uint32_t ms) override;
    void SleepUnless(uint32_t ms, const std::function<bool()>& stop) override;
    void Wake() override;

    void Advance(uint32_t ms);
    // Switching to automatic also wakes every sleeper (time moves to its wake-up), so
    // a test can stop a thread that sleeps on this clock without advancing by hand.
    void SetAutomatic(bool automatic);
    // Blocks until at least n threads are inside Sleep (manual mode).
    void WaitForSleepers(int n);
    int Sleepers();
    // How many Sleep calls have begun so far.
    size_t SleepCount();
    std::vector<uint32_t> Sleeps();
    void ClearSleeps();

private:
    bool m_automatic;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    uint64_t m_now = 0;
    int m_sleepers = 0;
    std::vector<uint32_t> m_sleeps;
    size_t m_sleepCount = 0;
};

IClock& Clock();
// Installs a clock for the whole program; nullptr restores the real one.
void SetClock(IClock* clock);
