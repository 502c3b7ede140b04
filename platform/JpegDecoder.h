#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "Bitmap.h"

// JPEG decoding with libjpeg(-turbo) at its default settings (accurate integer DCT,
// smooth chroma upsampling), so a photo gives the same pixels as in other libjpeg
// programs. A fatal decoder error becomes EJpegError with the decoder's own message;
// a warning (a photo cut short) is not an error: what could be decoded is shown and
// the rest comes out grey.
class EJpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decode stopped on request (DecodeJpegBands' `cancel`, or TJpegAbandonScope).
class EJpegCancelled : public EJpegError {
public:
    EJpegCancelled() : EJpegError("JPEG: decoding was stopped") {}
};

// While it lives, every decode on this thread looks at stop() as it goes (between bands,
// and inside libjpeg's own passes) and throws EJpegCancelled once it is true: a worker
// that is asked to stop does not finish a large photo first.
class TJpegAbandonScope {
public:
    explicit TJpegAbandonScope(std::function<bool()> stop);
    ~TJpegAbandonScope();
    TJpegAbandonScope(const TJpegAbandonScope&) = delete;
    TJpegAbandonScope& operator=(const TJpegAbandonScope&) = delete;

private:
    std::function<bool()> m_stop;
    const std::function<bool()>* m_outer;
};

// While it lives, every decode on this thread notes the warnings that mean the photo
// did not decode whole (the file ended before the photo, or its data broke off and
// was filled in), which a decode otherwise passes over. Warnings about bytes left
// over between markers, common in cameras' files and harmless, are not noted.
class TJpegWarningScope {
public:
    TJpegWarningScope();
    ~TJpegWarningScope();
    TJpegWarningScope(const TJpegWarningScope&) = delete;
    TJpegWarningScope& operator=(const TJpegWarningScope&) = delete;

    bool CutShort() const { return m_cutShort; } // the file ended before the photo did
    bool DataMissing() const { return m_dataMissing; } // some of its data was filled in
    void Note(bool cutShort, bool dataMissing);

private:
    bool m_cutShort = false;
    bool m_dataMissing = false;
    TJpegWarningScope* m_outer;
};

// A JPEG's bytes as the decoder takes them: in memory (the caller keeps them alive), or
// read piece by piece as decoding goes, so a photo of megabytes in a file is never held
// whole. `read(offset, buffer, n)` puts the n bytes at `offset` (offset + n <= size)
// into buffer, or throws; its exception leaves the decoder as it is.
class TJpegBytes {
public:
    using TRead = std::function<void(uint64_t offset, uint8_t* buffer, size_t size)>;
    TJpegBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    TJpegBytes(size_t size, TRead read) : m_size(size), m_read(std::move(read)) {}
    const uint8_t* Data() const { return m_data; } // null when the bytes are read
    size_t Size() const { return m_size; }
    void Read(uint64_t offset, uint8_t* buffer, size_t size) const { m_read(offset, buffer, size); }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    TRead m_read;
};

struct TJpegSize {
    int32_t Width = 0;
    int32_t Height = 0;
    // libjpeg gives a progressive photo's first row only once the whole photo is decoded.
    bool Progressive = false;
};

// Nothing larger than this is decoded: a few bytes claiming 65000 x 65000 pixels must
// not make us allocate 16 GiB. 134 megapixels (512 MiB at 32 bits) is above any camera.
constexpr int64_t MaxJpegPixels = int64_t(1) << 27;

// The photo's size at the given scale (denominator 1, 2, 4 or 8), from its header only.
// Throws EJpegError for data that is not a JPEG or claims absurd dimensions.
TJpegSize ReadJpegSize(const TJpegBytes& bytes, int scaleDenom = 1);
inline TJpegSize ReadJpegSize(const uint8_t* data, size_t size, int scaleDenom = 1)
{
    return ReadJpegSize(TJpegBytes(data, size), scaleDenom);
}
// Its size at each of the scales 1/1, 1/2, 1/4 and 1/8, in that order, from one reading
// of the header (for a caller that picks a scale).
std::array<TJpegSize, 4> ReadJpegSizes(const TJpegBytes& bytes);

// Rows per band of DecodeJpegBands unless asked otherwise.
constexpr int32_t JpegBandRows = 16;

// Decodes into 32-bit pixels 0xFFRRGGBB. `allocate(width, height)` is called once with
// the output size and returns the first pixel of width * height pixels, rows without
// gaps; the decoder writes every pixel there (straight from libjpeg, no extra pass for
// colour photos). Grayscale, RGB, YCbCr, CMYK and YCCK (also Adobe's inverted CMYK)
// come out in correct colour. `rowsDone(n)`, when given, is told each time the first n
// rows are final, so another thread may start on them while the rest decodes.
void DecodeJpeg(const TJpegBytes& bytes, const std::function<uint32_t*(int32_t, int32_t)>& allocate,
                int scaleDenom = 1, const std::function<void(int32_t)>& rowsDone = {},
                const std::atomic<bool>* cancel = nullptr);
inline void DecodeJpeg(const uint8_t* data, size_t size, const std::function<uint32_t*(int32_t, int32_t)>& allocate,
                       int scaleDenom = 1, const std::function<void(int32_t)>& rowsDone = {},
                       const std::atomic<bool>* cancel = nullptr)
{
    DecodeJpeg(TJpegBytes(data, size), allocate, scaleDenom, rowsDone, cancel);
}

// The same decode band by band, for a caller that keeps only a window of rows:
// `begin(width, height)` is called once with the output size; then for each band of at
// most `bandRows` rows, `rowAt(y)` gives where row y goes (asked for in order, all rows
// of a band before it is decoded) and `rowsDone(n)` says that rows 0 .. n-1 are final.
// A row's place is asked for only after rowsDone for every earlier band has returned,
// so the caller may hand out again the place of a row it no longer needs. Once
// `*cancel` (when given) is set, the decode stops soon with EJpegCancelled: at the next
// band, or inside libjpeg's whole-photo pass of a progressive photo.
void DecodeJpegBands(const TJpegBytes& bytes, const std::function<void(int32_t, int32_t)>& begin,
                     const std::function<uint32_t*(int32_t)>& rowAt, const std::function<void(int32_t)>& rowsDone,
                     int32_t bandRows = JpegBandRows, int scaleDenom = 1,
                     const std::atomic<bool>* cancel = nullptr);
inline void DecodeJpegBands(const uint8_t* data, size_t size, const std::function<void(int32_t, int32_t)>& begin,
                            const std::function<uint32_t*(int32_t)>& rowAt,
                            const std::function<void(int32_t)>& rowsDone, int32_t bandRows = JpegBandRows,
                            int scaleDenom = 1, const std::atomic<bool>* cancel = nullptr)
{
    DecodeJpegBands(TJpegBytes(data, size), begin, rowAt, rowsDone, bandRows, scaleDenom, cancel);
}

// Convenience: the decoded photo as a bitmap of its own (scaled) size.
void DecodeJpeg(const TJpegBytes& bytes, TBitmap& bitmap, int scaleDenom = 1);
inline void DecodeJpeg(const uint8_t* data, size_t size, TBitmap& bitmap, int scaleDenom = 1)
{
    DecodeJpeg(TJpegBytes(data, size), bitmap, scaleDenom);
}

// True when the data starts like a JPEG file (SOI marker followed by a marker).
bool LooksLikeJpeg(const uint8_t* data, size_t size);
