#include "FitPhoto.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "MulDiv.h"
#include "StretchJob.h"

TRect LetterboxRect(int32_t sw, int32_t sh, int32_t tw, int32_t th)
{
    int32_t w = sw, h = sh;
    if (sw != tw) {
        w = tw;
        h = MulDiv(sh, tw, sw);
    }
    if (h > th) {
        w = MulDiv(w, th, h);
        h = th;
    }
    const auto left = int32_t((uint32_t(tw) - uint32_t(w)) >> 1);
    const auto top = int32_t((uint32_t(th) - uint32_t(h)) >> 1);
    return Rect(left, top, left + w, top + h);
}

namespace {

// The frame is built in a buffer of its own and handed to the target whole, so a photo
// that fails to decode leaves the target as it was. The target's previous pixels become
// the next frame's buffer: one screen-sized allocation for the whole slide show.
// Two spares, so fitting to two sizes in turn (a preview beside the screen) also
// finds its buffer; with one screen size only one is ever kept.
std::mutex g_frameMutex;
std::vector<uint32_t> g_spareFrames[2];

std::vector<uint32_t> TakeFrame(size_t n)
{
    std::vector<uint32_t> frame;
    {
        std::lock_guard lock(g_frameMutex);
        for (auto& spare : g_spareFrames)
            if (spare.size() == n && n > 0) {
                frame.swap(spare);
                break;
            }
    }
    if (frame.size() != n)
        frame.assign(n, 0u);
    return frame;
}

void GiveFrame(std::vector<uint32_t>&& frame)
{
    if (frame.empty())
        return;
    std::lock_guard lock(g_frameMutex);
    for (auto& spare : g_spareFrames)
        if (spare.size() == frame.size()) {
            spare = std::move(frame);
            return;
        }
    // Keep the newest: the older spare goes.
    g_spareFrames[1] = std::move(g_spareFrames[0]);
    g_spareFrames[0] = std::move(frame);
}

// Black (alpha 0) everywhere the stretch does not write.
void ClearOutside(TBitmap32& f, const TRect& clip)
{
    for (int32_t y = 0; y < f.Height(); ++y) {
        TColor32* row = f.Scanline(y);
        if (clip.IsEmpty() || y < clip.Top || y >= clip.Bottom) {
            std::memset(row, 0, size_t(f.Width()) * 4);
        } else {
            std::memset(row, 0, size_t(clip.Left) * 4);
            std::memset(row + clip.Right, 0, size_t(f.Width() - clip.Right) * 4);
        }
    }
}

// Decodes the photo on this thread while helpers stretch every destination row whose
// source rows are final; once the decode is done this thread joins them.
void DrawAndStretch(TBitmap32& p, const TPicture& photo, const TStretchJob& job)
{
    const int threads = StretchThreads();
    const int32_t rows = job.Rows();
    if (threads <= 1 || int64_t(rows) * job.WorkPerRow() < 200000) {
        p.DrawPicture(photo, {});
        RunStretchJob(job);
        return;
    }
    std::mutex mutex;
    std::condition_variable ready;
    int32_t decoded = 0;
    int waiting = 0; // helpers asleep on `ready`: no wake-up calls when nobody waits
    bool failed = false;
    std::atomic<int32_t> next{0};
    const int32_t chunk = std::clamp<int32_t>(rows / (threads * 16), 1, 16);
    auto work = [&] {
        for (;;) {
            const int32_t begin = next.fetch_add(chunk);
            if (begin >= rows)
                return;
            const int32_t end = std::min(rows, begin + chunk);
            const int32_t need = job.SourceRowsNeeded(end - 1);
            {
                std::unique_lock lock(mutex);
                ++waiting;
                ready.wait(lock, [&] { return decoded >= need || failed; });
                --waiting;
                if (failed)
                    return;
            }
            job.RunRows(begin, end);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (int k = 1; k < threads; ++k)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer helpers (or none): this thread does more after the decode.
    }
    int32_t published = 0;
    auto publish = [&](int32_t n) {
        bool wake;
        {
            std::lock_guard lock(mutex);
            decoded = n;
            wake = waiting > 0;
        }
        published = n;
        if (wake)
            ready.notify_all();
    };
    try {
        p.DrawPicture(photo, [&](int32_t n) {
            if (n - published >= 16)
                publish(n);
        });
    } catch (...) {
        {
            std::lock_guard lock(mutex);
            failed = true;
        }
        ready.notify_all();
        for (auto& t : helpers)
            t.join();
        throw;
    }
    publish(p.Height());
    work();
    for (auto& t : helpers)
        t.join();
}

} // namespace

void FitPhoto(const TPicture& photo, TBitmap& target)
{
    const int32_t tw = std::max(target.Width, 0), th = std::max(target.Height, 0);
    TBitmap32 p, f;
    p.StretchFilter = sfLinear;
    p.SizeFor(photo);
    const TRect r = LetterboxRect(p.Width(), p.Height(), tw, th);

    std::vector<uint32_t> frame = TakeFrame(tw > 0 && th > 0 ? size_t(tw) * size_t(th) : 0);
    f.Borrow(frame.data(), tw, th);
    TRect clip;
    const std::unique_ptr<TStretchJob> job =
        p.Empty() || f.Empty() ? nullptr : MakeStretchJob(f, r, f.BoundsRect(), p, p.BoundsRect(), &clip);
    ClearOutside(f, clip);
    try {
        if (job)
            DrawAndStretch(p, photo, *job);
        else
            p.DrawPicture(photo, {});
    } catch (...) {
        GiveFrame(std::move(frame));
        throw;
    }
    if (f.Empty()) {
        frame.clear();
        target.SetSize(0, 0);
        return;
    }
    target.Pixels.swap(frame);
    target.Width = tw;
    target.Height = th;
    GiveFrame(std::move(frame));
}
