#pragma once
#include "Bitmap.h"
#include "ToolSupport.h"

// A frame (0xAARRGGBB pixels) written as 8-bit RGB, the alpha dropped. Both write into
// a file the caller commits; a failure throws and leaves the file uncommitted.

// Binary PPM (P6). The RGB bytes are packed in the frame's own storage, which is left
// holding them: no second frame-sized buffer, and one write.
void WritePpmFrame(TBitmap& frame, TAtomicFile& file);

// PNG with zlib's default compression.
void WritePngFrame(const TBitmap& frame, TAtomicFile& file);
