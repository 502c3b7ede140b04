#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Canvas.h"
#include "SlideTimeline.h"
#include "uBrowser.h"
#include "uEffect.h"

// Draws a timeline the way the player draws its slide show: the album's browser
// decodes and fits each photo for the screen, paints the ones that come without a
// transition, and the player's effect engine draws every transition frame on the
// canvas, cumulatively, from its own generator seeded as the timeline says.
class TTimelinePainter {
public:
    TTimelinePainter(const std::string& albumPath, const TTimeline& timeline);

    // Draws every event that video frame `frame` shows and that is not drawn yet
    // (frames are asked for in order). True when the screen changed.
    bool DrawUpTo(int64_t frame);
    // Only while no DrawUpTo runs.
    const TBitmap& Screen() const { return m_canvas.Image(); }

private:
    void Draw(const TTimelineEvent& event);

    const TTimeline& m_timeline;
    TCanvas m_canvas;
    TAlbumBrowser m_browser;
    TEffect m_effect;
    size_t m_next = 0; // the first event not drawn
};
