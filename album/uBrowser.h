#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlbumFile.h"
#include "AlbumFormat.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "MotionPhoto.h"
#include "PreparedPhoto.h"
#include "Random.h"
#include "ShowRules.h"

// The album carried in the player's own file: header, title, description, photo
// table, the current photo (decoded and fitted to the screen) and the moves through
// the album. One per run, owned by the main window. It owns the run's generator,
// seeded from the clock when the album opens: the slide show's random photos and
// transitions and the engine's random frames all draw from it, on the UI thread.
class TPhotoPreparer;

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
    // The album's show section; null for an album without one. Fixed once opened.
    const TShowSection* Show() const { return m_show ? &*m_show : nullptr; }
    // How many slide-show ticks photo `index` stays (PhotoHoldTicks).
    int32_t HoldTicksOf(int32_t index) const { return PhotoHoldTicks(Show(), Interval(), index); }

    void First();
    void Previous();
    void Next();
    void Last();
    void GoTo(int32_t index);
    void Advance();
    uint8_t NextEffect();

    void PaintTo(TCanvas& canvas);
    // For a caller whose canvas now shows the current photo whole and keeps it: the
    // browser lets its own frame of it go (a screen's worth of memory) until the next
    // photo comes. Until then PaintTo leaves the canvas as it is and ScreenBitmap is empty.
    void ForgetShownFrame();
    void CopyCurrentTo(TBitmap* bitmap);
    // The current photo made ready to move as step `place` of the show, its plan drawn
    // from the run's generator (PlanPhotoMotion). Its prescaled copy comes with the photo
    // when it was prepared ahead; otherwise it is decoded again for it, here
    // (PrescaleHere). Empty, drawing and decoding nothing, when the photo stands still.
    TMotionPhoto CurrentMotionPhoto(int32_t place);
    // scaleDenom 2, 4 or 8 decodes at that fraction of the photo's size (faster).
    void GetThumbnail(int32_t index, TBitmap* bitmap, int scaleDenom = 1);
    // From now on GetThumbnail (at scale 1) gives each photo at exactly the size that
    // FitRect gives its full size in a box of boxWidth x boxHeight (DecodeThumbnail),
    // instead of at its own size; 0 x 0, the start, is the photo's own size. Set it
    // before the thumbnail thread starts.
    void SetThumbnailBox(int32_t boxWidth, int32_t boxHeight);
    // Writes the album's music into a directory made for this run (mode 0700) in the
    // temporary directory and returns the file's path; "" for an album without music.
    std::string ExtractMusic(const std::string& exeFileName);
    // Removes what ExtractMusic made: the file and its directory.
    static void RemoveExtractedMusic(const std::string& path);

    virtual void DecodePhoto(TBitmap& bitmap, const TPhotoEntry& entry, bool asThumbnail);
    // Prescales a moving photo on the calling thread, for one that was not prepared ahead.
    virtual TBitmap PrescaleHere(const TPicture& photo, TPrescaleSize size);
    virtual void ShowCurrent();

    // While a photo is shown, fit the one most likely shown next on a worker so a step
    // to it paints at once: the next in the slide show's order, or after a step back
    // the previous one; in random order the next photo is drawn as soon as this one is
    // shown. Off at start (DecodePhoto is then the only way photos are decoded).
    void PrepareAhead(bool on);
    // The photo being prepared or ready (-1: none).
    int32_t PreparedIndex() const;

    std::function<void(TAlbumBrowser* sender)> OnChange;

    // The current photo fitted to the screen (empty before the first decode).
    const TBitmap& ScreenBitmap() const { return m_screenBitmap; }
    const std::vector<TPhotoEntry>& Photos() const { return m_photos; }

    // The run's generator; the main window lends it to the transition engine.
    TRandom& Generator() { return m_random; }

private:
    void MoveTo(int32_t index);
    void DecodeEntry(TBitmap& bitmap, const TPhotoEntry& entry, bool asThumbnail, int scaleDenom);
    // The photo's caption (from the show section) over its fitted screen picture: every
    // frame of a photo the browser makes carries it, so transitions carry it too.
    void PaintCaptionOf(int32_t index, TBitmap& frame) const;
    int32_t LikelyNext() const;
    void PrepareNext();

    bool m_opened = false;
    std::unique_ptr<TAlbumFile> m_file;
    TAlbumHeader m_header{};
    std::string m_title;
    std::string m_description;
    std::vector<TPhotoEntry> m_photos;
    std::optional<TShowSection> m_show;
    int32_t m_currentIndex = 0;
    TBitmap m_screenBitmap;
    // The current photo's prescaled copy and size when it was prepared ahead (its Frame
    // is m_screenBitmap by then), until CurrentMotionPhoto takes it.
    TPreparedPhoto m_prepared;
    int32_t m_preparedFor = -1;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_thumbnailBoxWidth = 0;
    int32_t m_thumbnailBoxHeight = 0;
    int32_t m_lastStep = 0;   // +1 after a step forward, -1 after one back
    int32_t m_drawnNext = -1; // random order: the photo the next Advance shows
    TRandom m_random;
    TEffectPicker m_effectPicker; // the effect order continues across photos
    // Last: it reads the file and the photo table, so it ends before they go.
    std::unique_ptr<TPhotoPreparer> m_preparer;
};
