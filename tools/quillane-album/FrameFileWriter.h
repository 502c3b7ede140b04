#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "AtomicFile.h"

// Writes a frame (0xAARRGGBB pixels) into a file the caller commits, as 8-bit RGB with
// the alpha dropped: binary PPM (P6), or PNG with zlib's default compression. Rows come
// top to bottom, a few at a time, as the frame is made (FitPhoto's final rows), so the
// file is written while the photo still decodes and no second frame-sized buffer
// exists. Rows may come from any thread, one call at a time. A failure (the disk full)
// is kept and thrown by Finish: Rows runs on threads that cannot take an exception.
class TFrameFileWriter {
public:
    enum class TFormat { Ppm, Png };
    // Writes the file's head; throws when it cannot.
    TFrameFileWriter(TAtomicFile& file, TFormat format, int32_t width, int32_t height);
    ~TFrameFileWriter();
    TFrameFileWriter(const TFrameFileWriter&) = delete;
    TFrameFileWriter& operator=(const TFrameFileWriter&) = delete;

    // The next `count` rows, `width` pixels apart. Does nothing after a failure.
    void Rows(const uint32_t* rows, int32_t count) noexcept;
    // Ends the file; throws the first failure, or when rows are missing.
    void Finish();

private:
    struct TPng;
    TAtomicFile& m_file;
    TFormat m_format;
    int32_t m_width, m_height;
    int32_t m_rowsWritten = 0;
    std::vector<uint8_t> m_rgb; // a few rows at a time
    std::unique_ptr<TPng> m_png;
    std::exception_ptr m_failure;
};
