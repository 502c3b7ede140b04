/*
 * Exposes one TWebEngine to the page's JavaScript as plain C functions. The engine is built on
 * first use and keeps its photos, fitted frames, canvas and show generator between calls. Calls
 * that load, fit or paint run through Guarded, which turns any exception into -1 and keeps its
 * message for qe_error. The simple getters and setters call the engine directly and return its
 * value.
 */
#include "EngineApi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "ShowRules.h"
#include "StretchKernel.h"
#include "TBitmap32.h"
#include "WebEngine.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
// KEEPALIVE keeps each marked function in the WebAssembly module and exported by name, even though
// no C++ code calls it.
#define QE_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define QE_EXPORT
#endif

namespace {

TWebEngine& Engine()
{
    // A function-local static is built on the first call, so the constructor runs once, before the
    // first engine call finishes.
    static TWebEngine engine;
    return engine;
}

std::string& LastError()
{
    // qe_error hands out this string's buffer, so the pointer stays valid only until the next
    // guarded call clears or replaces it.
    static std::string error;
    return error;
}

// Runs a call, turning a failure into -1 and its message.
template <typename F>
int32_t Guarded(F&& call)
{
    try {
        // Cleared first, so qe_error after a success gives an empty string rather than an older
        // failure's message.
        LastError().clear();
        return call();
    } catch (const std::exception& e) {
        LastError() = e.what();
    } catch (...) {
        LastError() = "unknown failure";
    }
    return -1;
}

} // namespace

extern "C" {

// malloc(0) may return null, which the page would take for a failed allocation, so zero bytes is
// raised to one.
QE_EXPORT uint8_t* qe_alloc(uint32_t bytes) { return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)); }
QE_EXPORT void qe_free(uint8_t* p) { std::free(p); }
QE_EXPORT const char* qe_error() { return LastError().c_str(); }

QE_EXPORT int32_t qe_set_photo(int32_t page, const uint8_t* rgba, int32_t width, int32_t height)
{
    return Guarded([&] {
        Engine().SetPhoto(page, rgba, width, height);
        return 0;
    });
}

QE_EXPORT int32_t qe_set_jpeg(int32_t page, const uint8_t* jpeg, uint32_t size)
{
    return Guarded([&] {
        Engine().SetJpeg(page, jpeg, size);
        return 0;
    });
}

QE_EXPORT void qe_drop_photo(int32_t page) { Engine().DropPhoto(page); }
QE_EXPORT int32_t qe_has_photo(int32_t page) { return Engine().HasPhoto(page) ? 1 : 0; }
QE_EXPORT void qe_keep_decoded(int32_t keep) { Engine().KeepDecoded(keep != 0); }

QE_EXPORT int32_t qe_prepare(int32_t page)
{
    return Guarded([&] {
        Engine().Prepare(page);
        return 0;
    });
}

QE_EXPORT int32_t qe_set_fit_kernel(const char* name)
{
    return Guarded([&] {
        // A null name is looked up as an empty string and reported the same way in the error
        // message.
        const std::optional<TStretchKernel> kernel = ParseStretchKernel(name ? name : "");
        if (!kernel)
            throw std::invalid_argument(std::string("no fit kernel is called '") + (name ? name : "") + "'");
        SetFastestStretchKernel(*kernel);
        return 0;
    });
}

QE_EXPORT int32_t qe_set_canvas(int32_t width, int32_t height)
{
    return Guarded([&] {
        Engine().SetCanvas(width, height);
        return 0;
    });
}

QE_EXPORT int32_t qe_paint_photo(int32_t page)
{
    return Guarded([&] {
        Engine().PaintPhoto(page);
        return 0;
    });
}

QE_EXPORT int32_t qe_paint_transition(int32_t effectId, int32_t fromPage, int32_t toPage, int32_t progress,
                                      uint32_t seed)
{
    return Guarded([&] {
        // The id is narrowed to uint8_t below, so an out-of-range id is refused here; otherwise
        // 256 would quietly become effect 0.
        if (effectId < 0 || effectId > 255)
            throw std::invalid_argument("a transition id is 0 to 255, not " + std::to_string(effectId));
        Engine().PaintTransition(uint8_t(effectId), fromPage, toPage, progress, seed);
        return 0;
    });
}

QE_EXPORT const uint8_t* qe_canvas_rgba() { return Engine().Rgba(); }

QE_EXPORT int32_t qe_begin_show(int32_t photoOrder, int32_t intervalMs, const uint8_t* effects, int32_t effectCount,
                                int32_t effectOrder, int32_t photoCount, uint32_t seed)
{
    return Guarded([&] {
        if (effectCount < 0 || effectCount > 255)
            throw std::invalid_argument("an album has 0 to 255 transitions, not " + std::to_string(effectCount));
        TAlbumHeader header{};
        header.PhotoOrder = uint8_t(photoOrder);
        // The header holds the interval in 16 bits, so 70000 is stored as 65535 and -5 as 0.
        header.Interval = uint16_t(std::clamp(intervalMs, 0, 65535));
        header.EffectCount = uint8_t(effectCount);
        // The effect list is copied only when it has entries, so a null list with a count of 0 is
        // never read.
        if (effectCount > 0)
            std::memcpy(header.Effects, effects, size_t(effectCount));
        header.EffectOrder = uint8_t(effectOrder);
        Engine().BeginShow(header, photoCount, seed);
        return 0;
    });
}

QE_EXPORT int32_t qe_next_photo(int32_t current) { return Engine().NextPhoto(current); }
QE_EXPORT int32_t qe_next_effect() { return Engine().NextEffect(); }

QE_EXPORT int32_t qe_paint_show_frame(int32_t effectId, int32_t toPage, int32_t progress)
{
    return Guarded([&] {
        // Unlike qe_paint_transition, an out-of-range id is clamped here, not refused: 300 paints
        // effect 255.
        Engine().PaintShowFrame(uint8_t(std::clamp(effectId, 0, 255)), toPage, progress);
        return 0;
    });
}

QE_EXPORT int32_t qe_hold_ms(int32_t intervalMs) { return int32_t(HoldTime(intervalMs)); }
QE_EXPORT int32_t qe_tick_ms() { return SlideShowTickMs; }
QE_EXPORT int32_t qe_frame_ms() { return TransitionFrameMs; }
QE_EXPORT int32_t qe_progress_step() { return ProgressStep; }
QE_EXPORT int32_t qe_draws_progress0(int32_t progressBefore) { return DrawsProgress0(progressBefore) ? 1 : 0; }
}
