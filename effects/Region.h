#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "Rect.h"

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

// A half-open run of pixels [X0, X1) on one row.
struct TSpan {
    int32_t X0 = 0;
    int32_t X1 = 0;
    constexpr bool operator==(const TSpan&) const = default;
};

// A set of pixels kept as horizontal bands: rows Top..Bottom-1 of a band share one sorted
// list of disjoint, non-touching spans. Bands are sorted, do not overlap, are never empty
// and neighbouring bands with equal spans are merged, so equal pixel sets compare equal.
// Built with TRegionBuilder; used as a clip by the copies in Blit.h.
class TRegion {
public:
    struct TBand {
        int32_t Top = 0;
        int32_t Bottom = 0;
        uint32_t First = 0; // index of the band's first span
        uint32_t Count = 0;
    };

    bool Empty() const { return m_bands.empty(); }
    const std::vector<TBand>& Bands() const { return m_bands; }
    std::span<const TSpan> Spans(const TBand& band) const
    {
        return {m_spans.data() + band.First, band.Count};
    }
    // The spans of row y (none outside the region).
    std::span<const TSpan> Row(int32_t y) const;
    bool Contains(int32_t x, int32_t y) const;
    TRect Bounds() const;
    int64_t Area() const;

    static TRegion Union(const TRegion& a, const TRegion& b);
    static TRegion Intersection(const TRegion& a, const TRegion& b);

    bool operator==(const TRegion& other) const;

private:
    friend class TRegionBuilder;
    friend class TBandWriter;
    std::vector<TBand> m_bands;
    std::vector<TSpan> m_spans;
};

// Collects rectangles and filled polygons and builds their union in one sweep, which
// costs a sort of the pieces and not a merge per piece (thousands of small rectangles
// per frame). Everything is clipped to the builder's clip rectangle. Empty or inverted
// rectangles add nothing.
class TRegionBuilder {
public:
    // Effectively unbounded; builders of screen regions pass the screen.
    static constexpr TRect NoClip{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

    explicit TRegionBuilder(const TRect& clip = NoClip) : m_clip(clip) {}

    void AddRect(const TRect& rect);
    // A filled triangle; a pixel belongs to it when its centre lies inside, a centre on
    // a left or top edge counts and one on a right or bottom edge does not, so
    // triangles that share an edge neither overlap nor leave a gap.
    void AddTriangle(TPoint p0, TPoint p1, TPoint p2);
    // A closed polygon filled with the non-zero winding rule (same pixel rule).
    void AddPolygon(std::span<const TPoint> points);
    bool Empty() const { return m_rects.empty(); }

    TRegion Build() const;

private:
    TRect m_clip;
    std::vector<TRect> m_rects; // clipped, non-empty
};
