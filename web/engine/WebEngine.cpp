#include "WebEngine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "FitPhoto.h"
#include "JpegDecoder.h"
#include "TBitmap32.h"
#include "TransitionFrame.h"

namespace {

constexpr size_t KeptFits = 3;

void CheckSize(int32_t width, int32_t height, const char* what)
{
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument(std::string(what) + " must be 1 to 16384 pixels a side, not " +
                                    std::to_string(width) + "x" + std::to_string(height));
}

// 0xAARRGGBB lies in memory as B, G, R, A; ImageData wants R, G, B, A, opaque (the bars
// are alpha 0). A frame is turned so once, when fitted: every transition only copies
// pixels, never mixes channels, so each frame drawn from such frames is the player's
// frame in the page's byte order, and the canvas goes to ImageData as it is, no pass
// over it per frame.
void ToPageOrder(TBitmap& frame)
{
    for (uint32_t& p : frame.Pixels)
        p = 0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

} // namespace

TWebEngine::TWebEngine()
{
    // A page has no threads to start (the fit would try, and fail, on a larger photo).
    SetStretchThreads(1);
}

void TWebEngine::SetPhoto(int32_t page, const uint8_t* rgba, int32_t width, int32_t height)
{
    CheckSize(width, height, "a photo");
    TBitmap photo;
    photo.SetSize(width, height);
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = rgba + i * 4;
        photo.Pixels[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    DropPhoto(page);
    m_photos[page] = std::move(photo);
}

void TWebEngine::SetJpeg(int32_t page, const uint8_t* jpeg, size_t size)
{
    TBitmap photo;
    DecodeJpeg(jpeg, size, photo);
    DropPhoto(page);
    m_photos[page] = std::move(photo);
}

void TWebEngine::DropPhoto(int32_t page)
{
    m_photos.erase(page);
    std::erase_if(m_fitted, [&](const auto& f) { return f.first == page; });
}

void TWebEngine::SetCanvas(int32_t width, int32_t height)
{
    CheckSize(width, height, "the canvas");
    if (width == m_canvas.Width && height == m_canvas.Height)
        return;
    m_fitted.clear();
    m_canvas.SetSize(width, height);
}

const TBitmap& TWebEngine::Photo(int32_t page) const
{
    const auto it = m_photos.find(page);
    if (it == m_photos.end())
        throw std::invalid_argument("photo " + std::to_string(page) + " is not loaded");
    return it->second;
}

const TBitmap* TWebEngine::Kept(int32_t page) const
{
    for (const auto& [keptPage, fitted] : m_fitted)
        if (keptPage == page)
            return &fitted;
    return nullptr;
}

void TWebEngine::Fit(int32_t page)
{
    const auto it = std::find_if(m_fitted.begin(), m_fitted.end(), [&](const auto& f) { return f.first == page; });
    if (it != m_fitted.end()) {
        std::rotate(it, it + 1, m_fitted.end()); // the newest now
        return;
    }
    if (m_canvas.Empty())
        throw std::invalid_argument("the canvas has no size yet");
    TBitmap fitted = FitPhoto(TBitmapPicture(Photo(page)), m_canvas.Width, m_canvas.Height);
    ToPageOrder(fitted);
    // Of the fits that can be made again from their photos, the last few stay, the
    // oldest going first; one whose photo went stays until dropped.
    const auto remakeable = [&](const auto& f) { return m_photos.count(f.first) != 0; };
    if (size_t(std::count_if(m_fitted.begin(), m_fitted.end(), remakeable)) >= KeptFits)
        m_fitted.erase(std::find_if(m_fitted.begin(), m_fitted.end(), remakeable));
    m_fitted.emplace_back(page, std::move(fitted));
    if (!m_keepDecoded)
        m_photos.erase(page);
}

void TWebEngine::PaintPhoto(int32_t page)
{
    Fit(page);
    m_canvas.Pixels = Kept(page)->Pixels;
}

void TWebEngine::PaintTransition(uint8_t id, int32_t from, int32_t to, int32_t progress, uint32_t seed)
{
    Fit(from);
    Fit(to); // both are kept now, the newest two
    m_canvas.Pixels = Kept(from)->Pixels;
    TRandom rng(seed);
    PaintTransitionFrame(m_canvas, *Kept(to), id, m_canvas.Width, m_canvas.Height, std::clamp(progress, 0, 100), rng);
}

void TWebEngine::BeginShow(const TAlbumHeader& header, int32_t photoCount, uint32_t seed)
{
    m_header = header;
    m_photoCount = std::max(photoCount, 0);
    m_picker = TEffectPicker();
    m_showRandom.SetSeed(seed);
}

int32_t TWebEngine::NextPhoto(int32_t current)
{
    return ::NextPhoto(m_header.PhotoOrder, current, m_photoCount, m_showRandom);
}

uint8_t TWebEngine::NextEffect() { return m_picker.Next(m_header, m_showRandom); }

void TWebEngine::PaintShowFrame(uint8_t id, int32_t to, int32_t progress)
{
    Fit(to);
    PaintTransitionFrame(m_canvas, *Kept(to), id, m_canvas.Width, m_canvas.Height, std::clamp(progress, 0, 100),
                         m_showRandom);
}

const uint8_t* TWebEngine::Rgba() const { return reinterpret_cast<const uint8_t*>(m_canvas.Pixels.data()); }
