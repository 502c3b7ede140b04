#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "AlbumFormat.h"
#include "Bitmap.h"
#include "Random.h"
#include "ShowRules.h"

// The player's engine as the web page drives it: decoded photos by page, fitted to the
// page's canvas (device pixels) by the player's fit, transition frames drawn by the
// player's frame code, the next photo and transition by the show's rules. It owns its
// photos, fitted frames and canvas; one generator serves the show, as in the player.
// Single-threaded: the page calls it from its one thread.
class TWebEngine {
public:
    TWebEngine();

    // Keeps a copy of a decoded photo of width x height, `rgba` 4 bytes a pixel (R, G, B,
    // A; A is ignored). Replaces the page's earlier photo.
    void SetPhoto(int32_t page, const uint8_t* rgba, int32_t width, int32_t height);
    // Decodes the page's photo from its JPEG bytes as the player decodes it (full size,
    // the same decoder and settings) and keeps it; EJpegError says why a photo does not
    // decode, and the page's earlier photo stays then.
    void SetJpeg(int32_t page, const uint8_t* jpeg, size_t size);
    // Lets go of the page's photo and its fitted frame.
    void DropPhoto(int32_t page);
    // The page's photo is here, decoded or fitted to the canvas.
    bool HasPhoto(int32_t page) const { return m_photos.count(page) != 0 || Kept(page); }
    // Off: a photo's decoded pixels go once it is fitted, and its fitted frame stays
    // until dropped or the canvas is resized (the caller sets the photo again then), so
    // a show holds frames of the screen's size, not photos of the camera's. On at first.
    void KeepDecoded(bool keep) { m_keepDecoded = keep; }
    // Fits the page's photo to the canvas now (a photo prepared ahead of its step).
    void Prepare(int32_t page) { Fit(page); }

    // The canvas's size in device pixels; a new size drops every fitted frame.
    void SetCanvas(int32_t width, int32_t height);
    int32_t Width() const { return m_canvas.Width; }
    int32_t Height() const { return m_canvas.Height; }

    // The canvas shows the page's photo fitted as the player shows it (black bars).
    void PaintPhoto(int32_t page);
    // The canvas shows frame `progress` of transition `id` from page `from` (what the
    // screen shows) to page `to`, the random transitions drawing from a generator
    // seeded with `seed` just before: the frame `quillane-album frame` draws.
    void PaintTransition(uint8_t id, int32_t from, int32_t to, int32_t progress, uint32_t seed);

    // A show of photoCount photos by the album's header, its draws from `seed`.
    void BeginShow(const TAlbumHeader& header, int32_t photoCount, uint32_t seed);
    // The photo after `current` by the photo order (-1: the show stands still).
    int32_t NextPhoto(int32_t current);
    // The next step's transition by the effect order.
    uint8_t NextEffect();
    // One frame of the show's transition to page `to` over what the canvas shows,
    // drawing from the show's generator.
    void PaintShowFrame(uint8_t id, int32_t to, int32_t progress);

    // The canvas as R, G, B, A bytes (A 255 once painted), Width() x Height(), for the
    // page's ImageData to view in place: the frames are kept in that byte order. Good
    // until the next call that resizes; a paint changes the pixels, not where they are.
    const uint8_t* Rgba() const;

private:
    const TBitmap& Photo(int32_t page) const;
    // Fits the page's photo to the canvas unless kept already; it is then the newest kept.
    void Fit(int32_t page);
    const TBitmap* Kept(int32_t page) const;

    std::map<int32_t, TBitmap> m_photos;
    // The last few fitted frames (R, G, B, A in memory), newest last: a step needs two, and the next one ahead.
    std::vector<std::pair<int32_t, TBitmap>> m_fitted;
    TBitmap m_canvas; // R, G, B, A in memory, as the fitted frames

    TAlbumHeader m_header{};
    int32_t m_photoCount = 0;
    TEffectPicker m_picker;
    TRandom m_showRandom;
    bool m_keepDecoded = true;
};
