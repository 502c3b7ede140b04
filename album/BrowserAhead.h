#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "uBrowser.h"

// Opens the album and fits photo 0 on a worker while the main thread starts the
// toolkit, for a screen size guessed before the toolkit knows it: with two cores the
// decode, the largest part of starting, no longer waits for the toolkit. Take() with
// the real size hands the browser over when the guess was right (or rethrows what
// opening met); otherwise the work is dropped and the caller opens the album itself.
// The worker never waits for its owner; Take and the destructor wait for it: for the
// guess, and after a wrong one or a stop only until the decode sees the cancel (one
// band of rows).
class TBrowserAhead {
public:
    struct TSize {
        int32_t Width = 0;
        int32_t Height = 0;
        bool operator==(const TSize&) const = default;
    };
    // `guess` runs on the worker first; an empty size means no guess and no work.
    // `stop` is looked at while decoding, as the program's own stop request.
    TBrowserAhead(std::string fileName, std::function<TSize()> guess, std::function<bool()> stop);
    ~TBrowserAhead();
    TBrowserAhead(const TBrowserAhead&) = delete;
    TBrowserAhead& operator=(const TBrowserAhead&) = delete;

    // The browser opened for exactly `screen`, or null when the guess was another size
    // (or there was none, or it was taken already). Rethrows what opening the album
    // threw for that size.
    std::unique_ptr<TAlbumBrowser> Take(TSize screen);

private:
    void Run();

    std::string m_fileName;
    std::function<TSize()> m_guessScreen;
    std::function<bool()> m_stop;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex;
    std::condition_variable m_guessMade;
    TSize m_guess; // written by the worker before it opens the album
    bool m_guessed = false;
    std::unique_ptr<TAlbumBrowser> m_browser;
    std::exception_ptr m_failure;
    std::thread m_worker; // last: started once everything above exists
};
