#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AlbumFormat.h"
#include "Bitmap.h"
#include "Canvas.h"

// The album carried in the player's own file: header, title, description, photo
// table, the current photo (decoded and fitted to the screen) and the moves through
// the album. One per run, owned by the main window.
class TAlbumBrowser {
public:
    TAlbumBrowser(const std::string& fileName, int32_t screenWidth, int32_t screenHeight);
    virtual ~TAlbumBrowser();
    TAlbumBrowser(const TAlbumBrowser&) = delete;
    TAlbumBrowser& operator=(const TAlbumBrowser&) = delete;

    bool Opened() const { return m_opened; }
    const std::string& Title() const { return m_title; }             // UTF-8
    const std::string& Description() const { return m_description; } // UTF-8
    const TAlbumHeader& Header() const { return m_header; }

    virtual int32_t CurrentIndex() const { return m_currentIndex; }
    virtual int32_t PhotoCount() const { return m_header.PhotoCount; }
    virtual int32_t Interval() const { return m_header.Interval; }

    void First();
    void Previous();
    void Next();
    void Last();
    void GoTo(int32_t index);
    void Advance();
    uint8_t NextEffect();

    void PaintTo(TCanvas& canvas);
    void CopyCurrentTo(TBitmap* bitmap);
    void GetThumbnail(int32_t index, TBitmap* bitmap);
    std::string ExtractMusic(const std::string& exeFileName);

    virtual void DecodePhoto(TBitmap& bitmap, const TPhotoEntry& entry, bool asThumbnail);
    virtual void ShowCurrent();

    std::function<void(TAlbumBrowser* sender)> OnChange;

private:
    bool m_opened = false;
    int m_fd = -1;
    TAlbumHeader m_header{};
    std::string m_title;
    std::string m_description;
    std::vector<TPhotoEntry> m_photos;
    int32_t m_currentIndex = 0;
    TBitmap m_screenBitmap;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
};
