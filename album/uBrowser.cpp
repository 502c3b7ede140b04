// Placeholder until the album reader lands: opens nothing.
#include "uBrowser.h"

TAlbumBrowser::TAlbumBrowser(const std::string&, int32_t screenWidth, int32_t screenHeight)
    : m_screenWidth(screenWidth), m_screenHeight(screenHeight)
{
}
TAlbumBrowser::~TAlbumBrowser() = default;
void TAlbumBrowser::First() {}
void TAlbumBrowser::Previous() {}
void TAlbumBrowser::Next() {}
void TAlbumBrowser::Last() {}
void TAlbumBrowser::GoTo(int32_t) {}
void TAlbumBrowser::Advance() {}
uint8_t TAlbumBrowser::NextEffect() { return 0; }
void TAlbumBrowser::PaintTo(TCanvas&) {}
void TAlbumBrowser::CopyCurrentTo(TBitmap*) {}
void TAlbumBrowser::GetThumbnail(int32_t, TBitmap*) {}
std::string TAlbumBrowser::ExtractMusic(const std::string&) { return {}; }
void TAlbumBrowser::DecodePhoto(TBitmap&, const TPhotoEntry&, bool) {}
void TAlbumBrowser::ShowCurrent() {}
