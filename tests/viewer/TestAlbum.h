#pragma once
// Album files for the viewer's tests: a few solid-colour JPEG photos behind a stand-in
// program part, laid out as the player reads them.
#include <QColor>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AlbumFormat.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "ShowSection.h"

struct TTestAlbum {
    std::vector<QColor> Photos; // an invalid colour gives an entry of size 0
    QSize PhotoSize{32, 24};
    uint8_t PhotoOrder = poForward;
    uint16_t Interval = 2000;
    std::vector<uint8_t> Effects;
    uint8_t EffectOrder = poForward;
    std::string Music; // bytes of the music file; empty for none
    std::string MusicExt = ".mid";
    std::string Title = "Holiday";
    std::string Description = "Summer 2026";
    std::optional<TShowSection> Show;
};

// Writes the album to path (replacing it) and returns path.
std::string WriteAlbum(const std::string& path, const TTestAlbum& album);

// Photo colours that stay far apart after JPEG compression.
extern const std::vector<QColor> Colours;

// Whether the middle of the bitmap shows this colour (JPEG rounding allowed for).
bool ShowsColour(const TBitmap& bitmap, const QColor& colour);
bool CanvasShows(TCanvas& canvas, const QColor& colour);
