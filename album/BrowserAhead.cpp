#include "BrowserAhead.h"

#include <utility>

#include "JpegDecoder.h"

TBrowserAhead::TBrowserAhead(std::string fileName, std::function<TSize()> guess, std::function<bool()> stop)
    : m_fileName(std::move(fileName)), m_guessScreen(std::move(guess)), m_stop(std::move(stop)),
      m_worker([this] { Run(); })
{
}

TBrowserAhead::~TBrowserAhead()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void TBrowserAhead::Run()
{
    const TSize guess = m_guessScreen ? m_guessScreen() : TSize{};
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_guess = guess;
        m_guessed = true;
    }
    m_guessMade.notify_all();
    if (guess.Width <= 0 || guess.Height <= 0 || m_cancel)
        return;
    const TJpegAbandonScope abandon([this] { return m_cancel.load() || (m_stop && m_stop()); });
    try {
        m_browser = std::make_unique<TAlbumBrowser>(m_fileName, guess.Width, guess.Height);
    } catch (...) {
        // A cancelled decode is dropped with the rest; anything else is the album's own
        // error, which opening it for this size on the main thread would meet as well.
        if (!m_cancel)
            m_failure = std::current_exception();
    }
}

std::unique_ptr<TAlbumBrowser> TBrowserAhead::Take(TSize screen)
{
    if (!m_worker.joinable())
        return nullptr;
    bool same = false;
    {
        // The guess comes first on the worker and takes a moment (one question to the X
        // server); the toolkit's start takes far longer, so this rarely waits.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_guessMade.wait(lock, [this] { return m_guessed; });
        same = m_guess == screen;
    }
    if (!same)
        m_cancel = true;
    m_worker.join();
    if (!same)
        return nullptr;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return std::move(m_browser);
}
