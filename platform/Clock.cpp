#include "Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Inbox.h"

uint32_t TRealClock::GetTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TRealClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TRealClock::SleepUnless(uint32_t ms, const std::function<bool()>& stop)
{
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::milliseconds(ms), stop);
}

void TRealClock::Wake()
{
    std::lock_guard lock(m_mutex);
    m_cv.notify_all();
}

uint32_t TVirtualClock::GetTickCount()
{
    std::lock_guard lock(m_mutex);
    return uint32_t(m_now);
}

void TVirtualClock::Sleep(uint32_t ms)
{
    SleepUnless(ms, [] { return false; });
}

void TVirtualClock::Wake()
{
    std::lock_guard lock(m_mutex);
    m_cv.notify_all();
}

void TVirtualClock::SleepUnless(uint32_t ms, const std::function<bool()>& stop)
{
    std::unique_lock lock(m_mutex);
    m_sleeps.push_back(ms);
    ++m_sleepCount;
    if (m_automatic || stop()) {
        if (m_automatic)
            m_now += ms;
        lock.unlock();
        WakeInbox();
        return;
    }
    const uint64_t wake = m_now + ms;
    ++m_sleepers;
    m_cv.notify_all();
    // A UI thread in ServeUntil may be waiting for this sleep; never hold our lock
    // while taking the inbox's (ServeUntil takes ours under the inbox lock).
    lock.unlock();
    WakeInbox();
    lock.lock();
    m_cv.wait(lock, [&] { return m_automatic || m_now >= wake || stop(); });
    if (m_automatic && m_now < wake)
        m_now = wake;
    --m_sleepers;
    m_cv.notify_all();
}

void TVirtualClock::SetAutomatic(bool automatic)
{
    std::lock_guard lock(m_mutex);
    m_automatic = automatic;
    m_cv.notify_all();
}

size_t TVirtualClock::SleepCount()
{
    std::lock_guard lock(m_mutex);
    return m_sleepCount;
}

void TVirtualClock::Advance(uint32_t ms)
{
    std::lock_guard lock(m_mutex);
    m_now += ms;
    m_cv.notify_all();
}

void TVirtualClock::WaitForSleepers(int n)
{
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_sleepers >= n; });
}

int TVirtualClock::Sleepers()
{
    std::lock_guard lock(m_mutex);
    return m_sleepers;
}

std::vector<uint32_t> TVirtualClock::Sleeps()
{
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

void TVirtualClock::ClearSleeps()
{
    std::lock_guard lock(m_mutex);
    m_sleeps.clear();
}

namespace {
// Never destroyed: a worker asleep on it when the program ends through exit() would
// otherwise hold up the destruction of its condition variable for ever.
TRealClock& g_realClock = *new TRealClock;
std::atomic<IClock*> g_clock{&g_realClock};
}

IClock& Clock() { return *g_clock.load(); }

void SetClock(IClock* clock) { g_clock.store(clock ? clock : &g_realClock); }
