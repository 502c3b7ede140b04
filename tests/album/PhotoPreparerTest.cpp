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

#include "JpegDecoder.h"
#include "TestJpeg.h"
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
        return [this](int32_t index, TPreparedPhoto& photo, const std::atomic<bool>& cancel) {
            TBitmap& frame = photo.Frame;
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
                throw EJpegCancelled();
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
    TPreparedPhoto taken;
    const TBitmap& frame = taken.Frame;
    ASSERT_TRUE(p.Take(3, taken)); // waits for the photo in progress
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(fits.started, (std::vector<int32_t>{3}));
    EXPECT_FALSE(p.Take(3, taken)); // taken already
    EXPECT_FALSE(p.Take(4, taken)); // never asked for
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{3, 3}));

    p.Prepare(9); // fails: the step to it decodes as usual
    EXPECT_FALSE(p.Take(9, taken));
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
    TPreparedPhoto taken;
    const TBitmap& frame = taken.Frame;
    // The fit of 5 is held: Take of another photo must answer at once, and cancel it.
    EXPECT_FALSE(p.Take(7, taken));
    p.Prepare(6);
    ASSERT_TRUE(p.Take(6, taken));
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{6, 6}));
    EXPECT_EQ(fits.finished, (std::vector<int32_t>{6}));

    // Asking for another photo while one is held drops the held one too.
    p.Prepare(5);
    fits.WaitStarted(3);
    p.Prepare(8);
    ASSERT_TRUE(p.Take(8, taken));
    EXPECT_EQ(frame.Pixels, (std::vector<uint32_t>{8, 8}));
    EXPECT_EQ(fits.finished, (std::vector<int32_t>{6, 8}));
}

// A photo's frame storage outlives the photo: after a taken photo the worker fits into
// the frame it got back, and after a failed or dropped one into that same storage, so
// preparing never holds more than one spare frame nor allocates one per photo.
TEST(PhotoPreparer, TheFrameStorageIsUsedAgainWhateverBecameOfThePhoto)
{
    std::mutex mutex;
    std::vector<std::pair<int32_t, const uint32_t*>> given; // photo, storage at the start of its fit
    std::atomic<bool> holding{false};
    TPhotoPreparer p([&](int32_t index, TPreparedPhoto& photo, const std::atomic<bool>& cancel) {
        TBitmap& frame = photo.Frame;
        {
            std::lock_guard lock(mutex);
            given.emplace_back(index, frame.Pixels.empty() ? nullptr : frame.Pixels.data());
        }
        if (frame.Pixels.size() != 2)
            frame.SetSize(2, 1);
        if (index == 9)
            throw std::runtime_error("broken photo");
        if (index == 5) {
            holding = true;
            while (!cancel.load())
                std::this_thread::yield();
            throw EJpegCancelled();
        }
        frame.Pixels[0] = frame.Pixels[1] = uint32_t(index);
        return true;
    });
    TPreparedPhoto taken;
    TBitmap& shown = taken.Frame;
    shown.SetSize(2, 1);
    const uint32_t* shownStorage = shown.Pixels.data();
    p.Prepare(1);
    ASSERT_TRUE(p.Take(1, taken));
    const uint32_t* firstStorage = shown.Pixels.data();

    p.Prepare(9); // fails, in the storage of the frame it got back
    EXPECT_FALSE(p.Take(9, taken));
    p.Prepare(5); // dropped part-way
    while (!holding)
        std::this_thread::yield();
    p.Prepare(2);
    ASSERT_TRUE(p.Take(2, taken));
    EXPECT_EQ(shown.Pixels, (std::vector<uint32_t>{2, 2}));

    const std::vector<std::pair<int32_t, const uint32_t*>> expected = {
        {1, nullptr}, {9, shownStorage}, {5, shownStorage}, {2, shownStorage}};
    EXPECT_EQ(given, expected);
    EXPECT_EQ(shown.Pixels.data(), shownStorage);
    EXPECT_NE(firstStorage, shownStorage);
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

// The decode the worker runs stops soon after its cancel is set: at the next band, and
// for a progressive photo already inside libjpeg's whole-photo pass, before any row.
TEST(PhotoPreparer, ACancelledDecodeStopsPartWay)
{
    TBitmap noise;
    noise.SetSize(64, 96);
    uint32_t seed = 1;
    for (auto& px : noise.Pixels)
        px = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    for (bool progressive : {false, true}) {
        const auto jpeg = testjpeg::Encode(noise, testjpeg::TKind::Rgb, 90, progressive);
        std::vector<uint32_t> pixels(64 * 96);
        std::atomic<bool> cancel{false};
        std::vector<int32_t> seen;
        auto rowAt = [&](int32_t y) {
            // Progressive: the stop is asked for once the whole-photo pass is under way.
            return pixels.data() + size_t(y) * 64;
        };
        auto begin = [&](int32_t, int32_t) {
            if (progressive)
                cancel = true;
        };
        auto done = [&](int32_t n) {
            seen.push_back(n);
            cancel = true;
        };
        EXPECT_THROW(DecodeJpegBands(jpeg.data(), jpeg.size(), begin, rowAt, done, 16, 1, &cancel), EJpegCancelled);
        EXPECT_EQ(seen, progressive ? std::vector<int32_t>{} : std::vector<int32_t>{16}) << progressive;
    }
}
