#pragma once
#include <functional>
#include <string>
#include <vector>

// What the stand-in engine and music player were asked to do, in order, so a test can
// check the order of start-up and shut-down. UI thread only.
std::vector<std::string>& TestLog();
void Log(const std::string& entry);
// Called with every entry as it is logged (a test may look at the window's state then).
extern std::function<void(const std::string& entry)> OnTestLog;
