#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Rect.h"
#include "StretchKernel.h"
#include "TBitmap32.h"

// One stretch as a list of independent destination rows (the clip's rows, counted from
// its top). Each row says how many source rows it reads, so rows can start while the
// source is still being decoded from the top down.
class TStretchJob {
public:
    virtual ~TStretchJob() = default;
    int32_t Rows() const { return int32_t(m_need.size()); }
    // Source rows 0 .. n-1 must be final before row j runs; never decreases with j.
    int32_t SourceRowsNeeded(int32_t j) const { return m_need[size_t(j)]; }
    // The lowest source row that rows j .. Rows()-1 read; never decreases with j. Rows
    // below it may be dropped once every row before j has run.
    int32_t SourceRowsFrom(int32_t j) const { return m_from[size_t(j)]; }
    virtual int64_t WorkPerRow() const = 0;
    // The resampling kernel the rows run; nothing for the block copy and the bilinear
    // enlargement, which have one path each.
    virtual std::optional<TStretchKernel> Kernel() const { return std::nullopt; }
    // Draws rows begin .. end-1; safe to call from several threads for distinct rows.
    virtual void RunRows(int32_t begin, int32_t end) const = 0;
    // Reads the source from a ring of `ringRows` rows of the source's width instead,
    // source row y at ring row y mod ringRows: a photo decoded band by band.
    void ReadSourceFromRing(const TColor32* bits, int32_t ringRows)
    {
        m_src.Bits = bits;
        m_src.Ring = ringRows;
    }
    // Writes destination row y to row y mod ringRows of `bits` (rows of the destination's
    // width) instead of into the destination: a frame handed on row by row and never kept
    // whole. Columns outside the clip are left as they are.
    void WriteToRing(TColor32* bits, int32_t ringRows)
    {
        m_ring = bits;
        m_ringRows = ringRows;
    }

    // Source row y as the job reads it.
    struct TSourceRows {
        const TColor32* Bits = nullptr;
        int32_t Width = 0;
        int32_t Ring = 0; // 0: the whole source, rows without gaps
        const TColor32* Row(int32_t y) const { return Bits + size_t(Ring ? y % Ring : y) * size_t(Width); }
    };

protected:
    explicit TStretchJob(TBitmap32& destination) : m_dst(destination) {}
    // Destination row y, where the job writes it.
    TColor32* DestRow(int32_t y) const
    {
        return m_ring ? m_ring + size_t(y % m_ringRows) * size_t(m_dst.Width()) : m_dst.Scanline(y);
    }
    // m_from from each row's lowest source row, made non-decreasing.
    void SetLowestRows(std::vector<int32_t> lowest)
    {
        for (size_t j = lowest.size(); j-- > 1;)
            lowest[j - 1] = std::min(lowest[j - 1], lowest[j]);
        m_from = std::move(lowest);
    }
    std::vector<int32_t> m_need;
    std::vector<int32_t> m_from;
    TSourceRows m_src;

private:
    TBitmap32& m_dst;
    TColor32* m_ring = nullptr;
    int32_t m_ringRows = 0;
};

// The job for StretchCopy's arguments, or null when nothing is drawn; clipOut gets the
// destination area that the job writes completely.
std::unique_ptr<TStretchJob> MakeStretchJob(TBitmap32& destination, const TRect& destRect, const TRect& clip,
                                            const TBitmap32& source, const TRect& sourceRect,
                                            TRect* clipOut = nullptr);
// The same for a source of sourceWidth x sourceHeight that is not drawn yet: the job
// reads it from the ring it is given (ReadSourceFromRing) before it runs.
std::unique_ptr<TStretchJob> MakeStretchJob(TBitmap32& destination, const TRect& destRect, const TRect& clip,
                                            int32_t sourceWidth, int32_t sourceHeight, const TRect& sourceRect,
                                            TRect* clipOut = nullptr);

// Runs all rows, split across the stretch threads when the work pays for them.
void RunStretchJob(const TStretchJob& job);
