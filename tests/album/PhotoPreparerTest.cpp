// The worker that prepares the next photo, driven with held fits: no test here waits
// for wall time. A fit that never sees its cancel would hang the test: that is the
// fault these tests are for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CancellablePicture.h"
#include "PhotoPreparer.h"

namespace {

// Fits: photo i becomes a 2 x 1 frame of value i. Photos in `held` stay in their fit,
// spinning on the cancel flag, until cancelled; photo 9 fails.
struct TFits {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> started, finished;
    std::vector<int32_t> held;

    TPhotoPreparer::TFit Fit()
    {
        return [this](int32_t index, TBitmap& frame, const std::atomic<bool>& cancel) {
            bool hold;
            {
                std::lock_guard lock(mutex);
                started.push_back(index);
                hold = std::find(held.begin(), held.end(), index) != held.end();
            }
            changed.notify_all();
            if (index == 9)
                throw std::runtime_error("broken photo");
            while (hold && !cancel.load())
                std::this_thread::yield();
            if (cancel.load())
                throw EDrawingCancelled();
            frame.SetSize(2, 1);
            frame.Pixels = {uint32_t(index), uint32_t(index)};
            {
                std::lock_guard lock(mutex);
                finished.push_back(index);
            }
            return true;
        };
    }
    void WaitStarted(size_t n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started.size() >= n; });
    }
};

} // namespace

TEST(PhotoPreparer, APreparedPhotoIsTakenOnceAndOtherPhotosAreNot)
{
    TFits fits;
    TPhotoPreparer p(fits.Fit());
    p.Prepare(3);
    p.Prepare(3); // asked again: not fitted twice
    TBitmap frame;
    ASSERT_TRUE(p.Take(3, frame)); // waits for the photo in progress
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(fits.started, (std::vector<int32_t>{3}));
    EXPECT_FALSE(p.Take(3, frame)); // taken already
    EXPECT_FALSE(p.Take(4, frame)); // never asked for
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{3, 3}));

    p.Prepare(9); // fails: the step to it decodes as usual
    EXPECT_FALSE(p.Take(9, frame));
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(p.Wanted(), -1);
}

TEST(PhotoPreparer, AStepElsewhereDropsTheWorkPartWayWithoutWaitingForIt)
{
    TFits fits;
    fits.held = {5};
    TPhotoPreparer p(fits.Fit());
    p.Prepare(5);
    fits.WaitStarted(1);
    TBitmap frame;
    // The fit of 5 is held: Take of another photo must answer at once, and cancel it.
    EXPECT_FALSE(p.Take(7, frame));
    p.Prepare(6);
    ASSERT_TRUE(p.Take(6, frame));
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{6, 6}));
    EXPECT_EQ(fits.finished, (std::vector<int32_t>{6}));

    // Asking for another photo while one is held drops the held one too.
    p.Prepare(5);
    fits.WaitStarted(3);
    p.Prepare(8);
    ASSERT_TRUE(p.Take(8, frame));
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{8, 8}));
    EXPECT_EQ(fits.finished, (std::vector<int32_t>{6, 8}));
}

TEST(PhotoPreparer, EndingWhileAFitIsHeldAbandonsIt)
{
    TFits fits;
    fits.held = {2};
    {
        TPhotoPreparer p(fits.Fit());
        p.Prepare(2);
        fits.WaitStarted(1);
    } // the destructor returns only when the held fit has seen its cancel
    EXPECT_TRUE(fits.finished.empty());
}

// The cancellable picture gives up at the next band once cancelled, whole or banded.
TEST(PhotoPreparer, ACancelledPictureStopsAtTheNextBand)
{
    class TRows : public TPicture {
    public:
        int32_t Width() const override { return 4; }
        int32_t Height() const override { return 64; }
        void DrawTo(TColor32*) const override {}
        bool DrawsInBands() const override { return true; }
        void DrawRows(TColor32*, const std::function<void(int32_t)>& rowsDone) const override
        {
            for (int32_t n = 16; n <= 64; n += 16)
                rowsDone(n);
        }
        void DrawBands(const std::function<TColor32*(int32_t)>&,
                       const std::function<void(int32_t)>& rowsDone) const override
        {
            DrawRows(nullptr, rowsDone);
        }
    } rows;
    for (bool banded : {false, true}) {
        std::atomic<bool> cancel{false};
        TCancellablePicture picture(rows, cancel);
        std::vector<int32_t> seen;
        auto done = [&](int32_t n) {
            seen.push_back(n);
            if (n == 32)
                cancel = true;
        };
        if (banded)
            EXPECT_THROW(picture.DrawBands({}, done), EDrawingCancelled);
        else
            EXPECT_THROW(picture.DrawRows(nullptr, done), EDrawingCancelled);
        EXPECT_EQ(seen, (std::vector<int32_t>{16, 32})) << banded;
    }
}
