#pragma once

// Milestones of the player's start-up, for the start-up benchmark. When the environment
// names a file descriptor in QUILLANE_STARTUP_MARKS, each mark writes "NAME MICROSECONDS\n"
// there, the time read from CLOCK_MONOTONIC (the clock a parent's std::chrono::steady_clock
// reads too); otherwise a mark does nothing. The variable is read once, by the first mark,
// and dropped so nothing the player starts inherits it.
void MarkStartup(const char* name);
