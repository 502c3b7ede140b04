#pragma once
#include <cstdint>
#include <functional>

#include "Bitmap.h"
#include "Rect.h"
#include "TBitmap32.h"

// Where a photo of sw x sh goes in a frame of tw x th: brought to the frame's width,
// then, if still too tall, to its height; centred, the odd pixel going to the right
// (bottom) bar.
TRect LetterboxRect(int32_t sw, int32_t sh, int32_t tw, int32_t th);

// Scales the photo into the target (which keeps its size) with its aspect ratio kept,
// centred on black: the bars are 0 (black, alpha 0), the photo has alpha 255.
// Errors (a photo that does not decode, no memory) propagate; the target is then left
// as it was. On success the target's pixel storage is replaced (same size), so a QImage
// made on its old pixels must be made again.
void FitPhoto(const TPicture& photo, TBitmap& target);

// The same drawn straight over the frame's own pixels (given new ones when they are not
// Width x Height), for a frame that shows nothing yet: no second screen-sized buffer.
// A photo that fails leaves the frame partly drawn.
void FitPhotoInPlace(const TPicture& photo, TBitmap& frame);

// Lets go of the screen-sized buffers FitPhoto keeps for its next frame: for a caller
// that keeps frames of its own to fit into (photos prepared ahead).
void ReleaseSpareFrames();

// The same into a new frame of width x height, for a caller with no frame of its own to
// keep: no screen-sized buffer is cleared only to be overwritten.
TBitmap FitPhoto(const TPicture& photo, int32_t width, int32_t height);

// Rows first .. end-1 of a frame, `rows` pointing at row `first` (rows lie the frame's
// width apart); the pointer is good for the call only.
using TFinalRows = std::function<void(const uint32_t* rows, int32_t first, int32_t end)>;

// Hands on the frame that FitPhoto makes for a width x height target without keeping it
// whole: `finalRows` gets every row as soon as it is final, top to bottom, each once,
// one call at a time but on whichever thread finished the rows, while the photo is
// still decoding, so a caller that writes the frame out does so alongside the decode.
// Only a window of rows exists at a time. `finalRows` must not throw (a writer keeps
// its failure for later). A photo that fails has handed on part of its rows.
void HandOnFittedPhoto(const TPicture& photo, int32_t width, int32_t height, const TFinalRows& finalRows);
