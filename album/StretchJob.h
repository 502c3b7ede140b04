#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Rect.h"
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
    virtual int64_t WorkPerRow() const = 0;
    // Draws rows begin .. end-1; safe to call from several threads for distinct rows.
    virtual void RunRows(int32_t begin, int32_t end) const = 0;

protected:
    std::vector<int32_t> m_need;
};

// The job for StretchCopy's arguments, or null when nothing is drawn; clipOut gets the
// destination area that the job writes completely.
std::unique_ptr<TStretchJob> MakeStretchJob(TBitmap32& destination, const TRect& destRect, const TRect& clip,
                                            const TBitmap32& source, const TRect& sourceRect,
                                            TRect* clipOut = nullptr);

// Runs all rows, split across the stretch threads when the work pays for them.
void RunStretchJob(const TStretchJob& job);
