#pragma once
#include "Bitmap.h"
#include "ToolSupport.h"

// A frame (0xAARRGGBB pixels) written as 8-bit RGB, the alpha dropped. Both write into
// a file the caller commits; a failure throws and leaves the file uncommitted.

// Binary PPM (P6), a band of rows at a time: no second frame-sized buffer.
void WritePpmFrame(const TBitmap& frame, TAtomicFile& file);

// PNG with zlib's default compression.
void WritePngFrame(const TBitmap& frame, TAtomicFile& file);
