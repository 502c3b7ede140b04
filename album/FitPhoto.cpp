#include "FitPhoto.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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

// A frame of n pixels: a spare one (old pixels) or, `fresh`, a new one all 0.
std::vector<uint32_t> TakeFrame(size_t n, bool& fresh)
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
    fresh = frame.size() != n;
    if (fresh) {
        std::vector<uint32_t>().swap(frame);
        frame = NewPixels(n);
    }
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

// Whether the stretch is spread over helper threads, and the rows each takes at a time.
bool Threaded(const TStretchJob& job)
{
    return StretchThreads() > 1 && int64_t(job.Rows()) * job.WorkPerRow() >= 200000;
}

int32_t ChunkRows(const TStretchJob& job)
{
    return Threaded(job) ? std::clamp<int32_t>(job.Rows() / (StretchThreads() * 16), 1, 16) : 1;
}

using TRowPlace = std::function<TColor32*(int32_t)>;
using TRowsDone = std::function<void(int32_t)>;
using TJobRowsFinal = std::function<void(int32_t)>;
using TDraw = std::function<void(const TRowPlace& rowAt, const TRowsDone& rowsDone)>;

// Draws the source from the top down on this thread (`draw`, telling which rows are
// final) while the job stretches every destination row whose source rows are there:
// helpers do so as it goes; alone, this thread does after each band. With a window of
// `ring` rows (0: the whole source exists), a row's place is handed out again only
// once every destination row that reads it has run; the window holds what one unit of
// work reads and a band, so the decoder never waits for a helper that waits for it
// (units are taken in order, and each reads only rows decoded before the band that
// waits for it). `jobRowsFinal`, when given, hears from the thread that ran them how
// many of the job's first rows have all run: from several threads at once, and a
// count may arrive after a larger one. When the job writes into a window of `outRing`
// rows (0: the whole destination), jobRowsFinal hands those rows on before it returns,
// and no row runs before the one `outRing` rows above it is handed on; the window holds
// a unit of work, so the unit that all rows handed on wait for never waits for this.
void DrawWhileStretching(const TStretchJob& job, int32_t ring, const TRowPlace& rowAt, const TDraw& draw,
                         const TJobRowsFinal& jobRowsFinal, int32_t outRing = 0)
{
    const int32_t rows = job.Rows();
    if (Threaded(job)) {
        const int32_t chunk = ChunkRows(job);
        std::mutex mutex;
        std::condition_variable ready, freed, handed;
        int32_t decoded = 0;
        int32_t handedOn = 0; // rows of the job passed on out of the window
        int waiting = 0; // helpers asleep on `ready`: no wake-up calls when nobody waits
        // The fewest rows a sleeping helper waits for: a band that does not reach it wakes
        // nobody (a wake-up is a costly call across cores, and there is a band per 16 rows).
        int32_t lowestNeed = INT32_MAX;
        bool decoderWaits = false;
        bool failed = false;
        std::atomic<int32_t> next{0};
        const int32_t chunks = (rows + chunk - 1) / chunk;
        std::vector<uint8_t> chunkDone(size_t(chunks), 0);
        int32_t firstOpen = 0; // every chunk before it has run
        auto work = [&] {
            for (;;) {
                const int32_t begin = next.fetch_add(chunk);
                if (begin >= rows)
                    return;
                const int32_t end = std::min(rows, begin + chunk);
                const int32_t need = job.SourceRowsNeeded(end - 1);
                {
                    std::unique_lock lock(mutex);
                    while (decoded < need && !failed) {
                        lowestNeed = std::min(lowestNeed, need);
                        ++waiting;
                        ready.wait(lock);
                        --waiting;
                    }
                    while (outRing > 0 && end - handedOn > outRing && !failed)
                        handed.wait(lock);
                    if (failed)
                        return;
                }
                job.RunRows(begin, end);
                bool wake;
                int32_t allRun;
                {
                    std::lock_guard lock(mutex);
                    chunkDone[size_t(begin / chunk)] = 1;
                    while (firstOpen < chunks && chunkDone[size_t(firstOpen)])
                        ++firstOpen;
                    wake = decoderWaits;
                    allRun = std::min(rows, firstOpen * chunk);
                }
                if (wake)
                    freed.notify_one();
                if (jobRowsFinal)
                    jobRowsFinal(allRun);
                if (outRing > 0) {
                    {
                        std::lock_guard lock(mutex);
                        handedOn = std::max(handedOn, allRun);
                    }
                    handed.notify_all();
                }
            }
        };
        std::vector<std::thread> helpers;
        try {
            for (int k = 1; k < StretchThreads(); ++k)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer helpers; with none, this thread does all below.
        }
        if (!helpers.empty()) {
            auto place = [&](int32_t y) {
                if (ring > 0 && y >= ring) {
                    const int32_t old = y - ring;
                    std::unique_lock lock(mutex);
                    decoderWaits = true;
                    freed.wait(lock,
                               [&] { return firstOpen >= chunks || job.SourceRowsFrom(firstOpen * chunk) > old; });
                    decoderWaits = false;
                }
                return rowAt(y);
            };
            auto publish = [&](int32_t n) {
                bool wake;
                {
                    std::lock_guard lock(mutex);
                    decoded = n;
                    wake = waiting > 0 && n >= lowestNeed;
                    if (wake)
                        lowestNeed = INT32_MAX; // whoever still waits says so again
                }
                if (wake)
                    ready.notify_all();
            };
            try {
                draw(place, publish);
            } catch (...) {
                {
                    std::lock_guard lock(mutex);
                    failed = true;
                }
                ready.notify_all();
                handed.notify_all();
                for (auto& t : helpers)
                    t.join();
                throw;
            }
            publish(INT32_MAX);
            work();
            for (auto& t : helpers)
                t.join();
            return;
        }
    }
    int32_t done = 0;
    auto run = [&](int32_t end) { // rows done .. end-1, a window's worth at a time
        while (done < end) {
            const int32_t stop = outRing > 0 ? std::min(end, done + outRing) : end;
            job.RunRows(done, stop);
            if (jobRowsFinal)
                jobRowsFinal(stop);
            done = stop;
        }
    };
    auto runReady = [&](int32_t n) {
        int32_t end = done;
        while (end < rows && job.SourceRowsNeeded(end) <= n)
            ++end;
        run(end);
    };
    draw(rowAt, runReady);
    run(rows);
}

// Decodes the photo band by band into a window of source rows, so no buffer of the
// photo's size exists; with helpers the window has slack so the decoder seldom waits.
void StreamAndStretch(const TPicture& photo, TStretchJob& job, const TJobRowsFinal& jobRowsFinal, int32_t outRing)
{
    const int32_t width = photo.Width(), height = photo.Height();
    const int32_t rows = job.Rows(), chunk = ChunkRows(job), band = TPicture::MaxBandRows;
    int32_t span = 1;
    for (int32_t b = 0; b < rows; b += chunk)
        span = std::max(span, job.SourceRowsNeeded(std::min(rows, b + chunk) - 1) - job.SourceRowsFrom(b));
    const int32_t ring = int32_t(std::min<int64_t>(height, int64_t(span) + band + (Threaded(job) ? 4 * band : 0)));
    const std::unique_ptr<TColor32[]> bits(new TColor32[size_t(ring) * size_t(width)]);
    PrepareFreshMemory(bits.get(), size_t(ring) * size_t(width) * sizeof(TColor32));
    job.ReadSourceFromRing(bits.get(), ring);
    DrawWhileStretching(
        job, ring, [&](int32_t y) { return bits.get() + size_t(y % ring) * size_t(width); },
        [&](const TRowPlace& rowAt, const TRowsDone& rowsDone) { photo.DrawBands(rowAt, rowsDone); }, jobRowsFinal,
        outRing);
}

} // namespace

namespace {

size_t FramePixels(int32_t tw, int32_t th) { return tw > 0 && th > 0 ? size_t(tw) * size_t(th) : 0; }

// Hands a frame's rows on in order, each once: told from any thread how many of the
// job's rows are final, it passes on every row above them not passed on yet. The job's
// rows (jobTop .. jobBottom-1) are read from the window of `ring` rows it writes into;
// the bars above and below, black, from rows of the relay's own. The bar above is
// final from the start, the one below once the job is done.
class TRowRelay {
public:
    TRowRelay(const TFinalRows& sink, const uint32_t* window, int32_t ring, int32_t width, int32_t height,
              int32_t jobTop, int32_t jobBottom)
        : m_sink(sink), m_window(window), m_ring(ring), m_width(width), m_height(height), m_jobTop(jobTop),
          m_jobBottom(jobBottom)
    {
        if (jobTop > 0 || jobBottom < height)
            m_black.resize(size_t(std::min(ring, height)) * size_t(width));
    }
    void JobRowsFinal(int32_t n) { FrameRowsFinal(m_jobTop + n); }
    void FrameRowsFinal(int32_t end)
    {
        std::lock_guard lock(m_mutex);
        while (m_sent < end) {
            int32_t stop;
            const uint32_t* at;
            if (m_sent >= m_jobTop && m_sent < m_jobBottom) {
                const int32_t slot = m_sent % m_ring;
                stop = std::min({end, m_jobBottom, m_sent + m_ring - slot});
                at = m_window + size_t(slot) * size_t(m_width);
            } else {
                const int32_t blackRows = int32_t(m_black.size() / size_t(m_width));
                stop = std::min({end, m_sent < m_jobTop ? m_jobTop : m_height, m_sent + blackRows});
                at = m_black.data();
            }
            m_sink(at, m_sent, stop);
            m_sent = stop;
        }
    }

private:
    const TFinalRows& m_sink;
    const uint32_t* m_window;
    int32_t m_ring, m_width, m_height, m_jobTop, m_jobBottom;
    std::vector<uint32_t> m_black;
    std::mutex m_mutex;
    int32_t m_sent = 0;
};

// The rows of a frame that is handed on and never kept whole go through a window this
// high: a unit of work (at most 16 rows) for every stretch thread, and two to spare.
int32_t OutRingRows(int32_t th) { return std::min(th, 16 * (StretchThreads() + 2)); }

// Draws the photo fitted into `frame` of tw x th pixels (`fresh`: all 0 already). Given
// `handOn`, it keeps no frame and hands the rows on as they become final, through a
// window of rows made in `frame`.
void DrawFitted(const TPicture& photo, std::vector<uint32_t>& frame, int32_t tw, int32_t th, bool fresh,
                const TFinalRows* handOn = nullptr)
{
    const bool bands = photo.DrawsInBands();
    const bool handOnly = handOn && *handOn && tw > 0 && th > 0;
    TBitmap32 p, f;
    p.StretchFilter = sfLinear;
    if (!bands)
        p.SizeFor(photo);
    const int32_t pw = std::max(photo.Width(), 0), ph = std::max(photo.Height(), 0);
    const TRect r = LetterboxRect(pw, ph, tw, th);

    const int32_t outRing = handOnly ? OutRingRows(th) : 0;
    if (handOnly) {
        frame = NewPixels(size_t(outRing) * size_t(tw));
        fresh = true;
    }
    // With a window, the bitmap only gives the job the frame's bounds: the job writes
    // into the window (WriteToRing) before it runs.
    f.Borrow(frame.data(), tw, th);
    TRect clip;
    std::unique_ptr<TStretchJob> job;
    if (!f.Empty() && pw > 0 && ph > 0)
        job = bands ? MakeStretchJob(f, r, f.BoundsRect(), pw, ph, Rect(0, 0, pw, ph), &clip)
                    : MakeStretchJob(f, r, f.BoundsRect(), p, p.BoundsRect(), &clip);
    if (job && outRing > 0)
        job->WriteToRing(frame.data(), outRing);
    if (!fresh) // a new frame is black already
        ClearOutside(f, clip);
    std::optional<TRowRelay> relay;
    TJobRowsFinal jobRowsFinal;
    if (handOnly) {
        relay.emplace(*handOn, frame.data(), outRing, tw, th, job ? clip.Top : th, job ? clip.Bottom : th);
        relay->JobRowsFinal(0);
        jobRowsFinal = [&](int32_t n) { relay->JobRowsFinal(n); };
    }
    if (job && bands)
        StreamAndStretch(photo, *job, jobRowsFinal, outRing);
    else if (job)
        DrawWhileStretching(
            *job, 0, {}, [&](const TRowPlace&, const TRowsDone& rowsDone) { p.DrawPicture(photo, rowsDone); },
            jobRowsFinal, outRing);
    else if (bands) {
        // Nothing shows, yet a photo that does not decode must still fail as before.
        const int32_t n = TPicture::MaxBandRows;
        const std::unique_ptr<TColor32[]> scratch(new TColor32[size_t(n) * size_t(std::max(pw, 1))]);
        photo.DrawBands([&](int32_t y) { return scratch.get() + size_t(y % n) * size_t(pw); }, [](int32_t) {});
    } else
        p.DrawPicture(photo, {});
    if (relay)
        relay->FrameRowsFinal(th);
}

} // namespace

void FitPhoto(const TPicture& photo, TBitmap& target)
{
    const int32_t tw = std::max(target.Width, 0), th = std::max(target.Height, 0);
    bool fresh = false;
    std::vector<uint32_t> frame = TakeFrame(FramePixels(tw, th), fresh);
    try {
        DrawFitted(photo, frame, tw, th, fresh);
    } catch (...) {
        GiveFrame(std::move(frame));
        throw;
    }
    if (frame.empty()) {
        target.SetSize(0, 0);
        return;
    }
    target.Pixels.swap(frame);
    target.Width = tw;
    target.Height = th;
    GiveFrame(std::move(frame));
}

void FitPhotoInPlace(const TPicture& photo, TBitmap& frame)
{
    const int32_t tw = std::max(frame.Width, 0), th = std::max(frame.Height, 0);
    const size_t n = FramePixels(tw, th);
    bool fresh = false;
    if (n == 0) {
        frame.SetSize(0, 0);
    } else if (frame.Pixels.size() != n) {
        std::vector<uint32_t>().swap(frame.Pixels);
        frame.Pixels = TakeFrame(n, fresh);
    }
    DrawFitted(photo, frame.Pixels, n ? tw : 0, n ? th : 0, fresh);
}

void ReleaseSpareFrames()
{
    std::vector<uint32_t> dropped[2];
    {
        std::lock_guard lock(g_frameMutex);
        for (int i = 0; i < 2; ++i)
            dropped[i].swap(g_spareFrames[i]);
    }
}

TBitmap FitPhoto(const TPicture& photo, int32_t width, int32_t height)
{
    TBitmap frame;
    frame.Width = std::max(width, 0);
    frame.Height = std::max(height, 0);
    FitPhoto(photo, frame);
    return frame;
}

void HandOnFittedPhoto(const TPicture& photo, int32_t width, int32_t height, const TFinalRows& finalRows)
{
    std::vector<uint32_t> window;
    DrawFitted(photo, window, std::max(width, 0), std::max(height, 0), true, &finalRows);
}
