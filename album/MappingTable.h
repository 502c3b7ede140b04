#pragma once
#include <cstdint>
#include <vector>

// The weights of one axis of a resampling: for each destination column (or row) in
// the clip range, a cluster of (source index, weight in 1/256) entries whose weights
// add up to exactly 256. Built in single-precision floating point once per axis; the
// pixels themselves are mixed in integers only.
struct TClusterEntry {
    int32_t Pos;
    int32_t Weight;
    bool operator==(const TClusterEntry&) const = default;
};
using TCluster = std::vector<TClusterEntry>;
using TMappingTable = std::vector<TCluster>;

// The tent filter (radius 1) in single precision.
float LinearKernel(float x);

// Clusters for destination positions ClipLo..ClipHi-1 of the destination span
// DstLo..DstHi, sampling the source span SrcLo..SrcHi with endpoint-aligned positions.
// Empty when the source span is empty.
TMappingTable MakeMappingTable(int32_t dstLo, int32_t dstHi, int32_t clipLo, int32_t clipHi, int32_t srcLo,
                               int32_t srcHi);

// One entry of the bilinear enlargement map: the pixel at Pos gets Weight/256, the one
// at Pos + 1 the rest.
struct TLinearMapEntry {
    int32_t Pos;
    int32_t Weight;
    bool operator==(const TLinearMapEntry&) const = default;
};

// The enlargement map of one axis for clip positions ClipLo..ClipHi-1 (only used when
// the destination span is larger than the source span, so DstHi - DstLo > 1).
std::vector<TLinearMapEntry> MakeLinearMap(int32_t dstLo, int32_t dstHi, int32_t clipLo, int32_t clipHi,
                                           int32_t srcLo, int32_t srcHi);
