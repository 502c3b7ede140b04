/*
 * Keeps one process-wide list of logged entries and passes each to an optional observer.
 */
#include "TestLog.h"

std::function<void(const std::string& entry)> OnTestLog;

std::vector<std::string>& TestLog()
{
    static std::vector<std::string> log;
    return log;
}

void Log(const std::string& entry)
{
    TestLog().push_back(entry);
    if (OnTestLog)
        OnTestLog(entry);
}
