#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

#include "Bitmap.h"

// Frames from the drawing thread to the encoder, a few at a time. A frame that shows
// what the one before it showed carries no pixels.
class TFrameQueue {
public:
    struct TFrame {
        bool Same = false;
        TBitmap Screen;
    };

    explicit TFrameQueue(size_t capacity) : m_capacity(capacity) {}

    // False when the queue was closed meanwhile (the encoder gave up).
    bool Push(TFrame frame)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_closed || m_frames.size() < m_capacity; });
        if (m_closed)
            return false;
        m_frames.push_back(std::move(frame));
        m_ready.notify_one();
        return true;
    }

    // False when no frame will come: the producer has ended (or failed: Error()).
    bool Pop(TFrame& frame)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_ended || !m_frames.empty(); });
        if (m_frames.empty())
            return false;
        frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_space.notify_one();
        return true;
    }

    // The producer is done; error is set when it failed.
    void End(std::exception_ptr error = nullptr)
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_error = error;
        m_ready.notify_all();
    }

    // The consumer stops taking frames: a waiting producer returns.
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_space.notify_all();
    }

    std::exception_ptr Error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<TFrame> m_frames;
    size_t m_capacity;
    bool m_ended = false;
    bool m_closed = false;
    std::exception_ptr m_error;
};
