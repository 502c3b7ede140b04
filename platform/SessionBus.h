#pragma once

// Whether this session has a D-Bus session bus to reach: a configured address, or the
// user's standard bus socket in $XDG_RUNTIME_DIR.
bool HaveSessionBus();

// Without a session bus, libdbus would start one itself (dbus-launch) the first time
// anything asks for it, Qt's accessibility bridge included: a child forked from the
// player at start-up, and a bus daemon left running after it. This says there is none,
// for this process and what it starts. A session with a bus is left as it is.
void KeepFromLaunchingSessionBus();
