#pragma once
// Scoped test helpers: collect what reaches the error box, install a clock.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Clock.h"
#include "ErrorBox.h"

class TErrorCapture {
public:
    TErrorCapture()
    {
        m_old = SetErrorSink([this](const std::string& message) {
            {
                std::lock_guard lock(m_mutex);
                m_errors.push_back(message);
            }
            if (OnError)
                OnError(message);
        });
    }
    // Runs where the box would be open, as a stand-in for what happens meanwhile (set
    // it before the errors come).
    std::function<void(const std::string&)> OnError;
    ~TErrorCapture() { SetErrorSink(m_old); }
    TErrorCapture(const TErrorCapture&) = delete;
    TErrorCapture& operator=(const TErrorCapture&) = delete;

    std::vector<std::string> Errors()
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_errors.clear();
    }

private:
    TErrorSink m_old;
    std::mutex m_mutex;
    std::vector<std::string> m_errors;
};

class TClockScope {
public:
    explicit TClockScope(IClock& clock) { SetClock(&clock); }
    ~TClockScope() { SetClock(nullptr); }
    TClockScope(const TClockScope&) = delete;
    TClockScope& operator=(const TClockScope&) = delete;
};
