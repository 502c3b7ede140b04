#pragma once
#include <atomic>
#include <climits>
#include <string>

#include "PartFileWatch.h"

// The part-files this process is writing, removed when Ctrl+C, SIGTERM or SIGHUP ends
// it: quillane-album's own signal policy, which the libraries it calls leave to it. The
// handlers go in with the first part-file registered, so a command that writes nothing
// keeps the dispositions it was started with, and a signal ignored at the start (nohup,
// a script's background job) stays ignored; with them goes ignoring SIGXFSZ, so a
// write past a file size limit (ulimit -f) fails like one to a full disk, with a
// message, instead of the signal ending the tool with its part-file left.
//
// One per process (Instance()), as a handler reaches only what lives for the whole
// process. Async-signal-safe: the handler reads only slots whose path is complete and
// calls unlink, then ends the program by the same signal. Holds a handful of paths at
// once; a part-file beyond that is still removed by its owner, only not on a signal.
class TInterruptCleanup final : public IPartFileWatch {
public:
    static TInterruptCleanup& Instance() { return s_instance; }

    void Began(const std::string& partPath) noexcept override;
    void Ended(const std::string& partPath) noexcept override;

    // A part-folder in progress (TPartFolder): `paths` lists what it may hold, NUL after
    // each path, an empty one last; a path ending in '/' is a folder, removed (when
    // empty) after what it holds, so the list has the files first and the part-folder
    // itself last. The list must stay as it is until FolderEnded. One at a time.
    void FolderBegan(const char* paths) noexcept;
    void FolderEnded() noexcept;

    // Removes every part-file registered now, then the part-folder's paths; what the
    // handler does.
    void RemoveAll() noexcept;

private:
    constexpr TInterruptCleanup() = default;
    void InstallHandlers() noexcept;

    static TInterruptCleanup s_instance; // constant-initialised: no start-up, no exit work

    enum TState : int { Free, Filling, Ready };
    struct TSlot {
        std::atomic<int> State{Free};
        char Path[PATH_MAX] = {};
    };
    static constexpr int SlotCount = 8;
    TSlot m_slots[SlotCount];
    std::atomic<const char*> m_folder{nullptr};
    std::atomic<bool> m_installed{false};
};

// Catches `sig` with `handler`, unless the program was started with it ignored: then it
// stays ignored, as whoever started the tool asked.
void CatchUnlessIgnored(int sig, void (*handler)(int)) noexcept;
