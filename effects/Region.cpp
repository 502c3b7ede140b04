/*
 * Answers queries on TRegion, combines two regions and builds a region from rectangles and
 * polygons. TBandWriter appends bands in a canonical form, with touching bands of equal spans
 * merged, and operator== depends on that form. Union and Intersection walk both band lists down
 * the rows together. AddPolygon scan-converts into one-row rectangles. Build sorts the rectangles
 * by top and left, then sweeps the rows with a list of active rectangles ordered by left edge and
 * writes a band each time that set changes.
 */
#include "Region.h"

#include <algorithm>
#include <climits>

namespace {

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Floor of n / d for d > 0, also for negative n.
int64_t FloorDiv(int64_t n, int64_t d)
{
    // C++ division truncates toward zero, so a negative inexact quotient is moved down one: -7 / 2
    // gives -3, then -4.
    int64_t q = n / d;
    if ((n % d != 0) && (n < 0))
        --q;
    return q;
}

// Union of two sorted span lists.
void UniteSpans(std::span<const TSpan> a, std::span<const TSpan> b, std::vector<TSpan>& out)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        TSpan s;
        if (j >= b.size() || (i < a.size() && a[i].X0 <= b[j].X0))
            s = a[i++];
        else
            s = b[j++];
        // Merging spans that merely touch (s.X0 == X1) keeps the spans non-touching; [0,3) and
        // [3,5) become [0,5).
        if (!out.empty() && s.X0 <= out.back().X1)
            out.back().X1 = Max(out.back().X1, s.X1);
        else
            out.push_back(s);
    }
}

void IntersectSpans(std::span<const TSpan> a, std::span<const TSpan> b, std::vector<TSpan>& out)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const int32_t x0 = Max(a[i].X0, b[j].X0);
        const int32_t x1 = Min(a[i].X1, b[j].X1);
        if (x0 < x1)
            out.push_back({x0, x1});
        // Advance whichever span ends first, because the other can still overlap the next span of
        // the opposite list.
        if (a[i].X1 < b[j].X1)
            ++i;
        else
            ++j;
    }
}

} // namespace

// Appends bands in ascending order, merging a band into the one above it when it
// touches it and has the same spans.
class TBandWriter {
public:
    explicit TBandWriter(TRegion& region) : m_region(region) {}

    // The new band's spans are the tail of m_region.m_spans from `first` on.
    void Emit(int32_t top, int32_t bottom, uint32_t first)
    {
        auto& spans = m_region.m_spans;
        auto& bands = m_region.m_bands;
        // The caller must have appended this band's spans at the end of m_spans before calling.
        const uint32_t count = uint32_t(spans.size()) - first;
        if (count == 0 || top >= bottom)
            return;
        if (!bands.empty()) {
            TRegion::TBand& prev = bands.back();
            // Equal spans on a touching band only extend the previous band, and the copies just
            // appended are dropped again, so one pixel set has one representation.
            if (prev.Bottom == top && prev.Count == count &&
                std::equal(spans.begin() + prev.First, spans.begin() + prev.First + count,
                           spans.begin() + first)) {
                prev.Bottom = bottom;
                spans.resize(first);
                return;
            }
        }
        bands.push_back({top, bottom, first, count});
    }

    void EmitSpans(int32_t top, int32_t bottom, const std::vector<TSpan>& spans)
    {
        const uint32_t first = uint32_t(m_region.m_spans.size());
        m_region.m_spans.insert(m_region.m_spans.end(), spans.begin(), spans.end());
        Emit(top, bottom, first);
    }

private:
    TRegion& m_region;
};

std::span<const TSpan> TRegion::Row(int32_t y) const
{
    // upper_bound finds the first band with Top > y, so the band before it is the only candidate;
    // y can still fall in a gap below that band's Bottom.
    auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                               [](int32_t v, const TBand& b) { return v < b.Top; });
    if (it == m_bands.begin())
        return {};
    --it;
    if (y >= it->Bottom)
        return {};
    return Spans(*it);
}

bool TRegion::Contains(int32_t x, int32_t y) const
{
    // Spans are sorted, so once x is left of a span no later span can hold it.
    for (const TSpan& s : Row(y)) {
        if (x < s.X0)
            return false;
        if (x < s.X1)
            return true;
    }
    return false;
}

TRect TRegion::Bounds() const
{
    if (m_bands.empty())
        return {};
    // Bands are sorted, so the first band gives the top and the last gives the bottom; within a
    // band the first and last spans give its extent.
    TRect r{INT32_MAX, m_bands.front().Top, INT32_MIN, m_bands.back().Bottom};
    for (const TBand& b : m_bands) {
        r.Left = Min(r.Left, m_spans[b.First].X0);
        r.Right = Max(r.Right, m_spans[b.First + b.Count - 1].X1);
    }
    return r;
}

int64_t TRegion::Area() const
{
    int64_t area = 0;
    for (const TBand& b : m_bands) {
        int64_t w = 0;
        for (const TSpan& s : Spans(b))
            w += s.X1 - s.X0;
        // The width of one row times the band's height, summed in 64 bits.
        area += w * (b.Bottom - b.Top);
    }
    return area;
}

bool TRegion::operator==(const TRegion& other) const
{
    // Canonical form makes band-by-band comparison exact; First may differ between regions, so
    // spans are compared through each band's own offset.
    if (m_bands.size() != other.m_bands.size())
        return false;
    for (size_t i = 0; i < m_bands.size(); ++i) {
        const TBand& a = m_bands[i];
        const TBand& b = other.m_bands[i];
        if (a.Top != b.Top || a.Bottom != b.Bottom || a.Count != b.Count)
            return false;
        if (!std::equal(m_spans.begin() + a.First, m_spans.begin() + a.First + a.Count,
                        other.m_spans.begin() + b.First))
            return false;
    }
    return true;
}

namespace {

template <typename Op>
TRegion Combine(const TRegion& a, const TRegion& b, Op op)
{
    TRegion out;
    TBandWriter writer(out);
    const auto& ab = a.Bands();
    const auto& bb = b.Bands();
    size_t i = 0, j = 0;
    std::vector<TSpan> spans;
    // y is the sweep position. Each pass emits [y, next), a stretch where neither input enters or
    // leaves a band. With a = [0,10) and b = [5,15): the first pass jumps y to 0, then emits [0,5)
    // from a alone, [5,10) from both and [10,15) from b alone.
    int32_t y = INT32_MIN;
    while (i < ab.size() || j < bb.size()) {
        // Skip bands that end at or above y.
        while (i < ab.size() && ab[i].Bottom <= y)
            ++i;
        while (j < bb.size() && bb[j].Bottom <= y)
            ++j;
        if (i >= ab.size() && j >= bb.size())
            break;
        const bool inA = i < ab.size() && ab[i].Top <= y;
        const bool inB = j < bb.size() && bb[j].Top <= y;
        if (!inA && !inB) {
            // Neither input covers y, so jump over the gap to the nearer band top.
            y = Min(i < ab.size() ? ab[i].Top : INT32_MAX, j < bb.size() ? bb[j].Top : INT32_MAX);
            continue;
        }
        int32_t next = INT32_MAX;
        if (i < ab.size())
            next = Min(next, inA ? ab[i].Bottom : ab[i].Top);
        if (j < bb.size())
            next = Min(next, inB ? bb[j].Bottom : bb[j].Top);
        std::span<const TSpan> sa = inA ? a.Spans(ab[i]) : std::span<const TSpan>{};
        std::span<const TSpan> sb = inB ? b.Spans(bb[j]) : std::span<const TSpan>{};
        spans.clear();
        // An empty result (common for Intersection) yields no band, because Emit skips zero spans.
        op(sa, sb, spans);
        writer.EmitSpans(y, next, spans);
        y = next;
    }
    return out;
}

} // namespace

TRegion TRegion::Union(const TRegion& a, const TRegion& b) { return Combine(a, b, UniteSpans); }

TRegion TRegion::Intersection(const TRegion& a, const TRegion& b)
{
    // With either side empty no band overlaps, so the sweep is skipped.
    if (a.Empty() || b.Empty())
        return {};
    return Combine(a, b, IntersectSpans);
}

void TRegionBuilder::AddRect(const TRect& rect)
{
    const TRect r = Intersect(rect, m_clip);
    if (!r.IsEmpty())
        m_rects.push_back(r);
}

void TRegionBuilder::AddTriangle(TPoint p0, TPoint p1, TPoint p2)
{
    const TPoint points[3] = {p0, p1, p2};
    AddPolygon(points);
}

void TRegionBuilder::AddPolygon(std::span<const TPoint> points)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    // Only rows inside both the polygon's vertical extent and the clip are scanned.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (const TPoint& p : points) {
        top = Min(top, p.Y);
        bottom = Max(bottom, p.Y);
    }
    top = Max(top, m_clip.Top);
    bottom = Min(bottom, m_clip.Bottom);
    struct TCrossing {
        int64_t X; // first pixel whose centre is at or right of the edge
        int Dir;
    };
    std::vector<TCrossing> crossings;
    for (int32_t y = top; y < bottom; ++y) {
        crossings.clear();
        for (size_t k = 0; k < n; ++k) {
            const TPoint a = points[k];
            const TPoint b = points[(k + 1) % n];
            // A horizontal edge never crosses a row's centre line, so it adds no crossing.
            if (a.Y == b.Y)
                continue;
            const bool down = a.Y < b.Y;
            const int32_t ya = down ? a.Y : b.Y;
            const int32_t yb = down ? b.Y : a.Y;
            // The row's centre line y + 0.5 never meets a vertex (corners are whole numbers).
            if (y < ya || y >= yb)
                continue;
            // Crossing c = a.X + (y + 0.5 - a.Y) * (b.X - a.X) / (b.Y - a.Y); first pixel
            // is ceil(c - 0.5), computed exactly.
            int64_t d = 2 * int64_t(b.Y - a.Y);
            // c - 0.5 = num / d after multiplying by 2 to stay in integers. For edge (0,0)-(4,4)
            // and y = 1, d = 8 and num = -4 + 12 = 8, which gives pixel 1, whose centre 1.5 lies
            // on the edge.
            int64_t num = (2 * int64_t(a.X) - 1) * (b.Y - a.Y) + (2 * int64_t(y) + 1 - 2 * int64_t(a.Y)) * (b.X - a.X);
            // A negative d is flipped with num so that FloorDiv(num + d - 1, d) computes the
            // ceiling.
            if (d < 0) {
                d = -d;
                num = -num;
            }
            // Downward edges add one to the winding and upward edges subtract one, which gives the
            // non-zero rule.
            crossings.push_back({FloorDiv(num + d - 1, d), down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const TCrossing& l, const TCrossing& r) { return l.X < r.X; });
        int winding = 0;
        int64_t start = 0;
        // Pixels run from where the winding leaves zero up to where it returns to zero; start <
        // c.X drops runs with no pixel.
        for (const TCrossing& c : crossings) {
            const int before = winding;
            winding += c.Dir;
            if (before == 0 && winding != 0)
                start = c.X;
            else if (before != 0 && winding == 0 && start < c.X) {
                const int64_t x0 = std::max<int64_t>(start, m_clip.Left);
                const int64_t x1 = std::min<int64_t>(c.X, m_clip.Right);
                if (x0 < x1)
                    m_rects.push_back({int32_t(x0), y, int32_t(x1), y + 1});
            }
        }
    }
}

TRegion TRegionBuilder::Build() const
{
    TRegion out;
    const size_t n = m_rects.size();
    if (n == 0)
        return out;

    // Order the rectangles by top, then left: a counting sort over the rows when the
    // rows are few (always on a screen), a comparison sort otherwise.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (const TRect& r : m_rects) {
        top = Min(top, r.Top);
        bottom = Max(bottom, r.Bottom);
    }
    std::vector<uint32_t> order(n);
    const auto byLeft = [&](uint32_t l, uint32_t r) { return m_rects[l].Left < m_rects[r].Left; };
    const int64_t rows = int64_t(bottom) - top;
    // The counting sort allocates rows + 1 counters, so it is used only while that is bounded by
    // 4n + 65536.
    if (rows <= int64_t(4 * n) + 65536) {
        std::vector<uint32_t> start(size_t(rows) + 1, 0);
        for (const TRect& r : m_rects)
            ++start[size_t(r.Top - top) + 1];
        for (size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t k = 0; k < n; ++k)
            order[fill[size_t(m_rects[k].Top - top)]++] = k;
        // Within a row, rectangles keep their insertion order, so they are sorted by Left only
        // when not already in order.
        for (size_t row = 0; row + 1 < start.size(); ++row)
            if (start[row + 1] - start[row] > 1 &&
                !std::is_sorted(order.begin() + start[row], order.begin() + start[row + 1], byLeft))
                std::sort(order.begin() + start[row], order.begin() + start[row + 1], byLeft);
    } else {
        for (uint32_t k = 0; k < n; ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(), [&](uint32_t l, uint32_t r) {
            const TRect& a = m_rects[l];
            const TRect& b = m_rects[r];
            return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
        });
    }

    // Sweep down the rows. Between two rows where a rectangle starts or ends, the set
    // of rectangles crossing a row stays the same, so one band holds all those rows.
    struct TActive {
        int32_t X0, X1, Bottom;
    };
    std::vector<TActive> active, merged;
    TBandWriter writer(out);
    size_t next = 0;
    int32_t y = m_rects[order[0]].Top;
    while (next < n || !active.empty()) {
        // With nothing active, jump straight to the next rectangle's top.
        if (active.empty() && m_rects[order[next]].Top > y)
            y = m_rects[order[next]].Top;
        merged.clear();
        size_t k = 0;
        // Merge the rectangles starting by y (ordered by Left) into the active list (ordered by
        // X0) and drop active ones ending at or above y. The list stays ordered by X0, so the
        // spans below come out sorted.
        while (next < n && m_rects[order[next]].Top <= y) {
            const TRect& r = m_rects[order[next++]];
            while (k < active.size() && active[k].X0 <= r.Left) {
                if (active[k].Bottom > y)
                    merged.push_back(active[k]);
                ++k;
            }
            merged.push_back({r.Left, r.Right, r.Bottom});
        }
        for (; k < active.size(); ++k)
            if (active[k].Bottom > y)
                merged.push_back(active[k]);
        active.swap(merged);

        // The band lasts until the next rectangle starts or the first active one ends, whichever
        // comes first.
        int32_t nextY = next < n ? m_rects[order[next]].Top : INT32_MAX;
        const uint32_t first = uint32_t(out.m_spans.size());
        for (const TActive& a : active) {
            nextY = Min(nextY, a.Bottom);
            // Active rectangles that overlap or touch collapse into one span.
            if (out.m_spans.size() > first && a.X0 <= out.m_spans.back().X1)
                out.m_spans.back().X1 = Max(out.m_spans.back().X1, a.X1);
            else
                out.m_spans.push_back({a.X0, a.X1});
        }
        if (!active.empty())
            writer.Emit(y, nextY, first);
        y = nextY;
    }
    return out;
}
