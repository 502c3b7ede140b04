#pragma once
#include <cstddef>
#include <functional>

// The UI thread's inbox: how worker threads run code on the UI thread and wait for it
// (the synchronous "send" of a window message, and the hand-offs of frames and
// slide-show steps). It is a mutex-guarded queue plus a wake-up of the event loop (an
// eventfd watched on the UI thread), served by the Qt event loop, or by ServeUntil
// while the UI thread waits for a worker.
//
//   InitInbox();                          // once, on the UI thread, after QApplication
//   SendSync([&] { panel.AddThumb(...); }); // from any thread; returns after it ran
//
// On the UI thread SendSync is a direct call. On any thread an exception that escapes
// the call is shown in the error box on the UI thread and the sender goes on.
// Never uses Qt::BlockingQueuedConnection: that deadlocks against a waiting UI thread.

void InitInbox();
// Tears the inbox down (at the end of main or of a test); nothing may still send.
void ShutdownInbox();
bool IsUiThread();

void SendSync(const std::function<void()>& fn);

// On the UI thread: runs queued calls, and nothing else (no input, timers or paints,
// so no handler runs re-entrantly), until done() is true. done() is evaluated with the
// inbox lock held; whoever makes it true calls WakeInbox() afterwards.
void ServeUntil(const std::function<bool()>& done);
void WakeInbox();

// On the UI thread: whether it is inside a served call or a ServeUntil. A worker may
// then be waiting on a call further down the stack, so nothing that waits for a worker
// or destroys what a wait watches may start here; it is carried out once unwound.
bool InboxBusy();

// Runs whatever is queued now (the event loop does this on its own).
void ServePending();

// Blocks (serving nothing) until at least n calls wait in the inbox: lets a test hold
// a worker inside its send while it does something on the UI thread.
void WaitForPendingCalls(size_t n);
