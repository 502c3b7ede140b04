#pragma once
// A hold on a cache place's lock file (".lock" in the place). Every unpack in progress
// holds it shared from before its ".unpack-" directory is made until that directory is
// renamed into place or removed; a tidy-up that holds it alone therefore knows that
// every ".unpack-" directory there was left by a writer that is gone. The system drops
// the hold when its process ends, however it ends. Owns the descriptor.
#include <string>

namespace portable {

class TCacheLock {
public:
    // Waits for the hold (a tidy-up holds it alone only while it removes).
    static TCacheLock Shared(const std::string& cacheDir);
    // The hold alone, or none (Held() false) when any unpack is under way or the place
    // cannot be locked (some network file systems).
    static TCacheLock TryExclusive(const std::string& cacheDir);

    TCacheLock(TCacheLock&& other) noexcept;
    TCacheLock& operator=(TCacheLock&&) = delete;
    TCacheLock(const TCacheLock&) = delete;
    ~TCacheLock();

    bool Held() const { return m_fd >= 0; }

private:
    explicit TCacheLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace portable
