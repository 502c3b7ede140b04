#include <gtest/gtest.h>

#include <atomic>

#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "FitReference.h"
#include "JpegPicture.h"
#include "MappingTable.h"
#include "TBitmap32.h"
#include "TestJpeg.h"

namespace {

TBitmap Noise(int32_t w, int32_t h, uint32_t seed)
{
    TBitmap b;
    b.SetSize(w, h);
    for (auto& p : b.Pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xFF000000u | (seed >> 8);
    }
    return b;
}

std::vector<uint32_t> ReferenceFit(const TBitmap& photo, int32_t tw, int32_t th)
{
    std::vector<uint32_t> frame(size_t(tw) * size_t(th), 0);
    const TRect r = LetterboxRect(photo.Width, photo.Height, tw, th);
    std::vector<uint32_t> src(photo.Pixels);
    for (auto& p : src)
        p |= 0xFF000000u;
    reference::Stretch(frame, tw, th, src, photo.Width, photo.Height, r);
    return frame;
}

TBitmap Fit(const TBitmap& photo, int32_t tw, int32_t th)
{
    TBitmap target;
    target.SetSize(tw, th);
    FitPhoto(TBitmapPicture(photo), target);
    return target;
}

} // namespace

TEST(LetterboxRect, PlacesThePhotoLikeTheWorkedTable)
{
    struct Case {
        int32_t sw, sh, tw, th;
        TRect expected;
    } cases[] = {
        {640, 480, 1024, 768, Rect(0, 0, 1024, 768)},     {800, 600, 1280, 1024, Rect(0, 32, 1280, 992)},
        {480, 640, 1024, 768, Rect(224, 0, 800, 768)},    {1024, 900, 1024, 768, Rect(75, 0, 949, 768)},
        {1024, 500, 1024, 768, Rect(0, 134, 1024, 634)},  {3000, 2000, 1920, 1080, Rect(150, 0, 1770, 1080)},
        {1600, 1200, 1366, 768, Rect(171, 0, 1195, 768)}, {1023, 767, 1024, 768, Rect(0, 0, 1024, 768)},
        {1000, 10, 1024, 768, Rect(0, 379, 1024, 389)},
        // Odd margins, worked by hand: the extra pixel goes to the right or bottom bar.
        {3, 1, 4, 4, Rect(0, 1, 4, 2)},                   // h = 4/3 -> 1: bars of 1 and 2
        {1, 3, 4, 3, Rect(1, 0, 2, 3)},                   // 12 high, so w = 4 * 3/12 = 1
        {1000, 333, 1024, 768, Rect(0, 213, 1024, 554)},  // h = 340.99 -> 341: 213 and 214
        {1600, 1200, 1280, 800, Rect(106, 0, 1173, 800)}, // w = 1066.67 -> 1067: 106 and 107
    };
    for (const auto& c : cases)
        EXPECT_EQ(LetterboxRect(c.sw, c.sh, c.tw, c.th), c.expected) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
}

TEST(MappingTable, ClustersMatchTheWorkedValues)
{
    using C = TCluster;
    const TMappingTable reduce = MakeMappingTable(0, 1024, 0, 1024, 0, 1600);
    ASSERT_EQ(reduce.size(), 1024u);
    EXPECT_EQ(reduce[0], (C{{0, 59}, {0, 138}, {1, 59}}));
    EXPECT_EQ(reduce[1], (C{{1, 105}, {2, 138}, {3, 13}}));
    EXPECT_EQ(reduce[1023], (C{{1598, 59}, {1599, 138}, {1599, 59}}));

    const TMappingTable half = MakeMappingTable(0, 1024, 0, 1024, 0, 2048);
    EXPECT_EQ(half[0], (C{{0, 64}, {0, 128}, {1, 64}}));

    const TMappingTable grow = MakeMappingTable(0, 1024, 0, 1024, 0, 1000);
    EXPECT_EQ(grow[0], (C{{0, 256}}));
    EXPECT_EQ(grow[1], (C{{0, 6}, {1, 250}}));

    const TMappingTable same = MakeMappingTable(379, 389, 379, 389, 0, 10);
    for (size_t k = 0; k < same.size(); ++k)
        EXPECT_EQ(same[k], (C{{int32_t(k), 256}}));

    // Degenerate axes: one source pixel, one destination pixel, no source.
    EXPECT_EQ(MakeMappingTable(0, 5, 0, 5, 0, 1), TMappingTable(5, C{{0, 256}}));
    EXPECT_EQ(MakeMappingTable(0, 1, 0, 1, 0, 10), TMappingTable(1, C{{5, 256}}));
    EXPECT_TRUE(MakeMappingTable(0, 5, 0, 5, 0, 0).empty());

    // Every cluster of a range of reductions and enlargements adds up to 256.
    for (int32_t src : {2, 3, 7, 640, 1599, 4000})
        for (int32_t dst : {2, 5, 333, 1080, 1440})
            for (const TCluster& c : MakeMappingTable(0, dst, 0, dst, 0, src)) {
                int32_t sum = 0;
                for (const auto& e : c) {
                    sum += e.Weight;
                    EXPECT_GE(e.Pos, 0);
                    EXPECT_LT(e.Pos, src);
                }
                EXPECT_EQ(sum, 256) << src << " -> " << dst;
            }
}

TEST(MappingTable, EnlargementColumnMapStartsAndEndsLikeTheWorkedValues)
{
    const auto map = MakeLinearMap(0, 1024, 0, 1024, 0, 640);
    ASSERT_EQ(map.size(), 1024u);
    const std::vector<TLinearMapEntry> head(map.begin(), map.begin() + 6), tail(map.end() - 3, map.end());
    EXPECT_EQ(head, (std::vector<TLinearMapEntry>{{0, 256}, {0, 96}, {1, 192}, {1, 32}, {2, 128}, {3, 224}}));
    EXPECT_EQ(tail, (std::vector<TLinearMapEntry>{{637, 64}, {638, 160}, {638, 0}}));
}

TEST(FitPhoto, EveryPathGivesExactlyThePlainFormulas)
{
    const TStretchKernel before = FastestStretchKernel();
    struct Case {
        int32_t sw, sh, tw, th;
        const char* path;
    } cases[] = {
        {64, 40, 64, 90, "block copy"},
        {37, 23, 200, 150, "enlarge"},
        {1, 1, 9, 7, "enlarge one pixel"},
        {1, 5, 30, 40, "enlarge one column"},
        {400, 300, 160, 90, "reduce"},
        {333, 97, 1000, 768, "enlarge one way only"},
        {1000, 10, 1024, 768, "wider, equally high"},
        {5, 999, 64, 48, "too thin to show"},
        {9, 200, 64, 48, "tall sliver"},
        {3000, 7, 50, 50, "very wide"},
    };
    for (int threads : {1, 2, 3}) {
        SetStretchThreads(threads);
        SetFastestStretchKernel(threads != 3 ? before : TStretchKernel::Plain16); // the plain kernels must agree too
        for (const auto& c : cases) {
            const TBitmap photo = Noise(c.sw, c.sh, uint32_t(c.sw * 7 + c.th));
            const TBitmap fitted = Fit(photo, c.tw, c.th);
            ASSERT_EQ(fitted.Width, c.tw);
            ASSERT_EQ(fitted.Height, c.th);
            const auto expected = ReferenceFit(photo, c.tw, c.th);
            size_t mismatches = 0, first = 0;
            for (size_t i = 0; i < expected.size(); ++i)
                if (fitted.Pixels[i] != expected[i] && mismatches++ == 0)
                    first = i;
            EXPECT_EQ(mismatches, 0u) << c.path << " threads " << threads << ": first at x=" << first % size_t(c.tw)
                                      << " y=" << first / size_t(c.tw);
        }
    }
    SetStretchThreads(2);
    SetFastestStretchKernel(before);
}

// A decoded JPEG is stretched while it is still decoding: rows must never be read
// before the decoder has finished them, whatever the thread count.
TEST(FitPhoto, StretchingWhileDecodingGivesTheSameFrame)
{
    const TBitmap noise = Noise(1203, 901, 17);
    const auto jpeg = testjpeg::Encode(noise, testjpeg::TKind::Rgb, 85);
    TBitmap decoded;
    DecodeJpeg(jpeg.data(), jpeg.size(), decoded);
    struct Case {
        int32_t tw, th;
    } cases[] = {{640, 360}, {1203, 1000}, {2000, 1500}, {1366, 768}, {300, 900}};
    for (int threads : {1, 2, 4}) {
        SetStretchThreads(threads);
        for (const auto& c : cases) {
            const auto expected = ReferenceFit(decoded, c.tw, c.th);
            for (int round = 0; round < 2; ++round) { // the second round reuses the cached buffers
                TBitmap target;
                target.SetSize(c.tw, c.th);
                FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), target);
                EXPECT_TRUE(target.Pixels == expected) << c.tw << "x" << c.th << " threads " << threads;
            }
        }
    }
    SetStretchThreads(2);
}

TEST(FitPhoto, AUniformPhotoStaysUniformOnBlackBars)
{
    struct Case {
        int32_t sw, sh, tw, th;
    } cases[] = {{64, 48, 64, 96}, {640, 480, 1024, 768}, {1600, 1200, 1366, 768}, {1000, 10, 1024, 768},
                 {1, 1, 40, 30},   {1, 300, 200, 150},    {4000, 3, 64, 64},      {300, 1, 50, 50}};
    for (const uint32_t colour : {0xFFFFFFFFu, 0xFF7F3A01u}) {
        for (const auto& c : cases) {
            const TBitmap fitted = Fit(testjpeg::Solid(c.sw, c.sh, colour), c.tw, c.th);
            const TRect r = LetterboxRect(c.sw, c.sh, c.tw, c.th);
            for (int32_t y = 0; y < c.th; ++y)
                for (int32_t x = 0; x < c.tw; ++x) {
                    const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                    ASSERT_EQ(fitted.Pixel(x, y), inside ? colour : 0u)
                        << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th << " at " << x << "," << y;
                }
        }
    }
}

TEST(FitPhoto, AFailedDecodeLeavesTheTargetAsItWas)
{
    const std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_THROW(TJpegPicture(notJpeg.data(), notJpeg.size()), EJpegError);

    // The header is fine but the data breaks mid-way: the error surfaces while drawing.
    auto broken = testjpeg::Encode(testjpeg::Solid(40, 30, 0xFF2040FF));
    size_t sos = 0;
    for (size_t i = 0; i + 1 < broken.size(); ++i)
        if (broken[i] == 0xFF && broken[i + 1] == 0xDA)
            sos = i;
    ASSERT_GT(sos, 0u);
    broken[sos + 5] = 9; // a component id the frame does not have
    TBitmap kept = testjpeg::Solid(8, 6, 0xFF010203);
    EXPECT_THROW(FitPhoto(TJpegPicture(broken.data(), broken.size()), kept), EJpegError);
    EXPECT_EQ(kept.Width, 8);
    EXPECT_EQ(kept.Pixel(7, 5), 0xFF010203u);
}

// Fails half-way, after helpers may already have stretched the first rows.
class TFailingPicture : public TPicture {
public:
    int32_t Width() const override { return 800; }
    int32_t Height() const override { return 600; }
    void DrawTo(TColor32*) const override { throw EJpegError("JPEG: broken half-way"); }
    void DrawRows(TColor32* pixels, const std::function<void(int32_t)>& rowsDone) const override
    {
        for (int32_t y = 0; y < 300; ++y) {
            std::fill(pixels + size_t(y) * 800, pixels + size_t(y + 1) * 800, 0xFF808080u);
            rowsDone(y + 1);
        }
        throw EJpegError("JPEG: broken half-way");
    }
};

TEST(FitPhoto, AFailureWhileStretchingLeavesTheTargetAlone)
{
    for (int threads : {1, 2}) {
        SetStretchThreads(threads);
        TBitmap target = testjpeg::Solid(400, 300, 0xFF010203);
        EXPECT_THROW(FitPhoto(TFailingPicture(), target), EJpegError);
        EXPECT_EQ(target.Width, 400);
        for (uint32_t p : target.Pixels)
            ASSERT_EQ(p, 0xFF010203u);
    }
    SetStretchThreads(2);
}

TEST(TBitmap32, ResizeAndAlpha)
{
    TBitmap32 b;
    EXPECT_TRUE(b.Empty());
    EXPECT_TRUE(b.Resize(3, 2));
    EXPECT_FALSE(b.Resize(3, 2));
    EXPECT_EQ(b.Pixel(2, 1), 0u);
    EXPECT_TRUE(b.Resize(-4, 7));
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_TRUE(b.Empty());

    TBitmap photo = testjpeg::Solid(2, 2, 0x00123456);
    b.LoadFromPicture(TBitmapPicture(photo));
    EXPECT_EQ(b.Pixel(1, 1), 0xFF123456u);

    // A picture without pixels leaves the frame black.
    TBitmap target = testjpeg::Solid(4, 4, 0xFFFFFFFF);
    FitPhoto(TBitmapPicture(TBitmap{}), target);
    EXPECT_EQ(target.Width, 4);
    for (uint32_t p : target.Pixels)
        EXPECT_EQ(p, 0u);
}

namespace {

// A picture that draws only in bands of a chosen height and checks the contract a
// window of rows relies on: places asked for in order, each band's places only after
// the previous band was reported done. Every place it is given is scribbled over
// before being drawn, so a row the fit reads after giving its place away shows up.
class TBandedPicture : public TPicture {
public:
    TBandedPicture(const TBitmap& bitmap, int32_t band) : m_bitmap(bitmap), m_band(band) {}
    int32_t Width() const override { return m_bitmap.Width; }
    int32_t Height() const override { return m_bitmap.Height; }
    void DrawTo(TColor32*) const override { ADD_FAILURE() << "drawn whole"; }
    bool DrawsOpaque() const override { return true; }
    bool DrawsInBands() const override { return true; }
    void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                   const std::function<void(int32_t)>& rowsDone) const override
    {
        const auto w = size_t(Width());
        for (int32_t first = 0; first < Height(); first += m_band) {
            const int32_t end = std::min(Height(), first + m_band);
            std::vector<TColor32*> rows;
            for (int32_t y = first; y < end; ++y) {
                rows.push_back(rowAt(y));
                std::fill(rows.back(), rows.back() + w, 0xFF00FF00u);
            }
            for (int32_t y = first; y < end; ++y)
                std::copy_n(m_bitmap.Scanline(y), w, rows[size_t(y - first)]);
            rowsDone(end);
        }
    }

private:
    const TBitmap& m_bitmap;
    int32_t m_band;
};

} // namespace

// Drawn band by band through a window of rows, every stretch case gives the plain
// formulas' frame, with any band height up to the largest and any thread count.
TEST(FitPhoto, BandByBandGivesExactlyThePlainFormulas)
{
    struct Case {
        int32_t sw, sh, tw, th;
    } cases[] = {{64, 40, 64, 90},   {37, 23, 200, 150}, {1, 5, 30, 40},   {400, 300, 160, 90},
                 {333, 97, 1000, 768}, {9, 200, 64, 48}, {3000, 7, 50, 50}, {640, 4000, 300, 200},
                 {1203, 901, 640, 360}, {50, 3000, 64, 48}};
    for (int threads : {1, 2, 3}) {
        SetStretchThreads(threads);
        for (const auto& c : cases)
            for (int32_t band : {1, 7, TPicture::MaxBandRows}) {
                const TBitmap photo = Noise(c.sw, c.sh, uint32_t(c.sw * 3 + c.th + band));
                TBitmap target;
                target.SetSize(c.tw, c.th);
                FitPhoto(TBandedPicture(photo, band), target);
                EXPECT_TRUE(target.Pixels == ReferenceFit(photo, c.tw, c.th))
                    << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th << " band " << band << " threads "
                    << threads;
            }
    }
    SetStretchThreads(2);
}

// The decoder's bands: colour kinds that are converted row by row after decoding, and
// a progressive photo that keeps the whole-photo path, give the frame of the decoded
// photo.
TEST(FitPhoto, JpegKindsGiveTheFrameOfTheDecodedPhoto)
{
    const TBitmap noise = Noise(517, 389, 5);
    struct Case {
        testjpeg::TKind kind;
        bool progressive;
    } cases[] = {{testjpeg::TKind::Rgb, true},
                 {testjpeg::TKind::Gray, false},
                 {testjpeg::TKind::CmykPlain, false},
                 {testjpeg::TKind::CmykAdobe, false}};
    for (int threads : {1, 2}) {
        SetStretchThreads(threads);
        for (const auto& c : cases) {
            const auto jpeg = testjpeg::Encode(noise, c.kind, 80, c.progressive);
            TBitmap decoded;
            DecodeJpeg(jpeg.data(), jpeg.size(), decoded);
            EXPECT_EQ(TJpegPicture(jpeg.data(), jpeg.size()).DrawsInBands(), !c.progressive);
            for (auto [tw, th] : {std::pair{300, 200}, std::pair{1024, 768}}) {
                TBitmap target;
                target.SetSize(tw, th);
                FitPhoto(TJpegPicture(jpeg.data(), jpeg.size()), target);
                EXPECT_TRUE(target.Pixels == ReferenceFit(decoded, tw, th))
                    << int(c.kind) << (c.progressive ? " progressive " : " ") << tw << "x" << th;
            }
        }
    }
    SetStretchThreads(2);
}

// A photo that breaks while its bands are being stretched leaves the target alone.
TEST(FitPhoto, ABandFailingHalfWayLeavesTheTargetAlone)
{
    class TBreaking : public TPicture {
    public:
        int32_t Width() const override { return 900; }
        int32_t Height() const override { return 700; }
        void DrawTo(TColor32*) const override {}
        bool DrawsInBands() const override { return true; }
        void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                       const std::function<void(int32_t)>& rowsDone) const override
        {
            for (int32_t y = 0; y < 400; ++y) {
                std::fill_n(rowAt(y), 900, 0xFF808080u);
                if (y % 16 == 15)
                    rowsDone(y + 1);
            }
            throw EJpegError("JPEG: broken half-way");
        }
    };
    for (int threads : {1, 2}) {
        SetStretchThreads(threads);
        TBitmap target = testjpeg::Solid(400, 300, 0xFF010203);
        EXPECT_THROW(FitPhoto(TBreaking(), target), EJpegError);
        EXPECT_EQ(target.Width, 400);
        for (uint32_t p : target.Pixels)
            ASSERT_EQ(p, 0xFF010203u);
    }
    SetStretchThreads(2);
}

// Drawn over a frame's own pixels (whatever they held: another photo, stale colour), or
// into new ones when the frame has none of its size, the frame is exactly FitPhoto's;
// baseline photos (bands) and progressive ones (whole) alike. The storage is kept when
// it has the right size: no second frame-sized buffer.
TEST(FitPhoto, InPlaceGivesTheSameFrameOverWhateverTheFrameHeld)
{
    const TBitmap noise = Noise(517, 389, 9);
    for (const bool progressive : {false, true}) {
        const auto jpeg = testjpeg::Encode(noise, testjpeg::TKind::Rgb, 85, progressive);
        TBitmap decoded;
        DecodeJpeg(jpeg.data(), jpeg.size(), decoded);
        for (auto [tw, th] : {std::pair{300, 200}, std::pair{200, 300}, std::pair{1024, 768}}) {
            const auto expected = ReferenceFit(decoded, tw, th);
            TBitmap stale = testjpeg::Solid(tw, th, 0xFF12AB34);
            const uint32_t* storage = stale.Pixels.data();
            FitPhotoInPlace(TJpegPicture(jpeg.data(), jpeg.size()), stale);
            EXPECT_TRUE(stale.Pixels == expected) << progressive << " over stale " << tw << "x" << th;
            EXPECT_EQ(stale.Pixels.data(), storage) << "the frame's own pixels are drawn over";

            TBitmap other = testjpeg::Solid(7, 5, 0xFFFFFFFF); // pixels of another size
            other.Width = tw;
            other.Height = th;
            FitPhotoInPlace(TJpegPicture(jpeg.data(), jpeg.size()), other);
            EXPECT_TRUE(other.Pixels == expected) << progressive << " over another size " << tw << "x" << th;
        }
        TBitmap none = testjpeg::Solid(3, 3, 0xFFFFFFFF);
        none.Width = 0;
        FitPhotoInPlace(TJpegPicture(jpeg.data(), jpeg.size()), none);
        EXPECT_TRUE(none.Empty());
    }
}

namespace {

// Collects what is handed on as final: the calls' ranges and the rows as they were when
// handed on (a row changed afterwards would differ from the frame), and how many rows
// had come while the photo was still drawing.
struct TFinalRowsLog {
    int32_t width = 0;
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::vector<uint32_t> rows;
    std::atomic<int32_t> handed{0}; // read while the fit still runs
    TFinalRows Sink()
    {
        return [this](const uint32_t* p, int32_t first, int32_t end) {
            calls.emplace_back(first, end);
            handed = end;
            rows.insert(rows.end(), p, p + size_t(end - first) * size_t(width));
        };
    }
    // Every row once, in order, from 0 to `height`.
    bool InOrder(int32_t height) const
    {
        int32_t next = 0;
        for (auto [first, end] : calls) {
            if (first != next || end <= first)
                return false;
            next = end;
        }
        return next == height;
    }
};

// A picture drawn band by band that notes how many rows the fit had handed out when
// its last band was drawn.
class TWatchedPicture : public TBandedPicture {
public:
    TWatchedPicture(const TBitmap& bitmap, const TFinalRowsLog& log) : TBandedPicture(bitmap, 16), m_log(log) {}
    void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                   const std::function<void(int32_t)>& rowsDone) const override
    {
        TBandedPicture::DrawBands(rowAt, [&](int32_t n) {
            if (n == Height())
                RowsOutBeforeTheLastBand = m_log.handed;
            rowsDone(n);
        });
    }
    mutable int32_t RowsOutBeforeTheLastBand = -1;

private:
    const TFinalRowsLog& m_log;
};

} // namespace

// A frame handed on row by row comes once each row, top to bottom, exactly as FitPhoto
// makes it: bars on either side or above and below, drawn band by band or whole
// (progressive), on any number of threads, through a window of rows much lower than
// the frame. Alone, the fit hands rows on as the bands come, before the photo is all
// drawn.
TEST(FitPhoto, HandedOnRowsComeInOrderOnceEachAndAreTheFrame)
{
    const TBitmap wide = Noise(400, 100, 3), tall = Noise(120, 300, 4);
    const TBitmap noise = Noise(517, 389, 6);
    const auto progressive = testjpeg::Encode(noise, testjpeg::TKind::Rgb, 85, true);
    TBitmap decoded;
    DecodeJpeg(progressive.data(), progressive.size(), decoded);
    for (int threads : {1, 2, 3}) {
        SetStretchThreads(threads);
        struct Case {
            const char* name;
            const TBitmap& photo;
            int32_t tw, th;
        } cases[] = {{"bars above and below", wide, 320, 240},
                     {"bars on either side", tall, 320, 240},
                     {"no bars", wide, 200, 50},
                     {"enlarged", tall, 480, 1200},
                     {"lower than a window", wide, 40, 9}};
        for (const auto& c : cases) {
            TFinalRowsLog log;
            log.width = c.tw;
            TWatchedPicture picture(c.photo, log);
            HandOnFittedPhoto(picture, c.tw, c.th, log.Sink());
            const auto expected = ReferenceFit(c.photo, c.tw, c.th);
            EXPECT_TRUE(log.InOrder(c.th)) << c.name << " threads " << threads;
            EXPECT_TRUE(log.rows == expected) << c.name << " threads " << threads;
            if (threads == 1) {
                EXPECT_GT(picture.RowsOutBeforeTheLastBand, 0) << c.name;
                EXPECT_LT(picture.RowsOutBeforeTheLastBand, c.th) << c.name;
            }
        }
        TFinalRowsLog log;
        log.width = 300;
        HandOnFittedPhoto(TJpegPicture(progressive.data(), progressive.size()), 300, 200, log.Sink());
        EXPECT_TRUE(log.InOrder(200)) << "progressive, threads " << threads;
        EXPECT_TRUE(log.rows == ReferenceFit(decoded, 300, 200)) << "progressive, threads " << threads;
    }
    SetStretchThreads(2);
}

// A photo that breaks half-way has handed on only rows that are final: a run from the
// top, each as the frame of a whole photo would have it, and fewer than all.
TEST(FitPhoto, HandedOnRowsOfAPhotoThatBreaksAreATopRun)
{
    const TBitmap photo = Noise(300, 200, 8);
    class TBreaking : public TBandedPicture {
    public:
        using TBandedPicture::TBandedPicture;
        void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                       const std::function<void(int32_t)>& rowsDone) const override
        {
            TBandedPicture::DrawBands(rowAt, [&](int32_t n) {
                if (n > 120)
                    throw EJpegError("JPEG: broken half-way");
                rowsDone(n);
            });
        }
    };
    const auto whole = ReferenceFit(photo, 150, 100);
    for (int threads : {1, 2}) {
        SetStretchThreads(threads);
        TFinalRowsLog log;
        log.width = 150;
        EXPECT_THROW(HandOnFittedPhoto(TBreaking(photo, 16), 150, 100, log.Sink()), EJpegError);
        EXPECT_TRUE(log.InOrder(log.handed)) << threads;
        EXPECT_LT(log.handed, 100) << threads;
        EXPECT_TRUE(std::equal(log.rows.begin(), log.rows.end(), whole.begin())) << threads;
    }
    SetStretchThreads(2);
}
