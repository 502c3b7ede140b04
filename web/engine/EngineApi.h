#pragma once
#include <cstdint>

// The engine's calls for the web page's JavaScript (a C interface, exported by name
// from the WebAssembly module). Pixels pass through the module's memory: the page
// gets a buffer with qe_alloc, fills it and hands it over; the canvas is read from the
// pointer qe_canvas_rgba returns. A call that fails returns a negative number (or 0
// for a pointer) and qe_error() says why in words a user can act on; nothing changes
// then. One engine per page, used from the page's one thread.
extern "C" {
uint8_t* qe_alloc(uint32_t bytes);
void qe_free(uint8_t* p);
const char* qe_error();

// A decoded photo, R, G, B, A bytes, rows without gaps; the engine keeps its own copy.
int32_t qe_set_photo(int32_t page, const uint8_t* rgba, int32_t width, int32_t height);
// A photo from its JPEG bytes (as stored in the album), decoded as the player decodes it.
int32_t qe_set_jpeg(int32_t page, const uint8_t* jpeg, uint32_t size);
void qe_drop_photo(int32_t page);
// 1 when the page's photo is here (decoded, or fitted to the canvas), else 0.
int32_t qe_has_photo(int32_t page);
// 0: each photo's decoded pixels go once it is fitted, its fitted frame staying until
// it is dropped or the canvas resized (then set the photo again); 1 (at first): kept.
void qe_keep_decoded(int32_t keep);
// Fits the page's photo to the canvas now, ahead of its paint.
int32_t qe_prepare(int32_t page);

// The fastest resampling kernel the fit may use, by name (StretchKernel.h: "plain16",
// "plain32"; the AVX2 ones fall back to plain16 here), for tests that run each.
int32_t qe_set_fit_kernel(const char* name);

int32_t qe_set_canvas(int32_t width, int32_t height);
int32_t qe_paint_photo(int32_t page);
int32_t qe_paint_transition(int32_t effectId, int32_t fromPage, int32_t toPage, int32_t progress, uint32_t seed);
// The canvas as R, G, B, A (A 255 once painted), where the engine paints it: the same
// pointer from one paint to the next, until the canvas is resized.
const uint8_t* qe_canvas_rgba();

// The show: the album's orders, interval and effect list, its random draws from seed.
int32_t qe_begin_show(int32_t photoOrder, int32_t intervalMs, const uint8_t* effects, int32_t effectCount,
                      int32_t effectOrder, int32_t photoCount, uint32_t seed);
int32_t qe_next_photo(int32_t current);
int32_t qe_next_effect();
int32_t qe_paint_show_frame(int32_t effectId, int32_t toPage, int32_t progress);
int32_t qe_hold_ms(int32_t intervalMs);
// The show's pacing, for the page's timers: the slide show's tick, the time between a
// transition's frames and the progress each frame moves on, in ms and points.
int32_t qe_tick_ms();
int32_t qe_frame_ms();
int32_t qe_progress_step();
// 1 when a transition opens with a frame at progress 0, the engine standing at
// `progressBefore` (where the show's last transition ended; 0 before the first).
int32_t qe_draws_progress0(int32_t progressBefore);
}
