/*
 * Replays a timeline's events, in order, through the player's own album browser and effect engine
 * onto one canvas. DrawUpTo moves a cursor over the events as video frames ask for them. Draw
 * moves the browser to a step's photo on that step's first event, then paints the photo whole or
 * hands a copy to the engine and renders that transition frame.
 */
#include "TimelinePainter.h"

#include "ShowRules.h"

TTimelinePainter::TTimelinePainter(const std::string& albumPath, const TTimeline& timeline)
    : m_timeline(timeline), m_canvas(timeline.Width, timeline.Height),
      m_browser(albumPath, timeline.Width, timeline.Height), m_effect(m_canvas, timeline.Width, timeline.Height)
{
    if (!m_browser.Opened())
        throw std::runtime_error(albumPath + " holds no album");
}

bool TTimelinePainter::DrawUpTo(int64_t frame)
{
    bool changed = false;
    // At 25 fps, frame 3 takes every event up to 120 ms, since 120 × 25 = 3000 ≤ 3 × 1000.
    while (m_next < m_timeline.Events.size() && m_timeline.Shows(frame, m_timeline.Events[m_next].TimeMs)) {
        Draw(m_timeline.Events[m_next]);
        ++m_next;
        changed = true;
    }
    return changed;
}

void TTimelinePainter::Draw(const TTimelineEvent& event)
{
    const TTimelineStep& step = m_timeline.Steps[size_t(event.Step)];
    // A step's first event is its whole paint or its first transition frame: 0 when it draws
    // progress 0, else ProgressStep. Step 0 is always first.
    const bool firstOfStep = event.Step == 0 || event.Progress < 0 ||
                             event.Progress == (step.DrawsProgress0 ? 0 : ProgressStep);
    if (firstOfStep && event.Step > 0)
        m_browser.GoTo(step.Photo);
    if (event.Progress < 0) {
        m_browser.PaintTo(m_canvas);
        return;
    }
    if (firstOfStep) {
        // What the main window hands the engine on a change of photo.
        TBitmap picture;
        m_browser.CopyCurrentTo(&picture);
        m_effect.SetPicture(&picture);
        m_effect.EffectType = step.Effect;
        // Reseeding at the first frame gives the engine the generator state the timeline recorded,
        // so random transitions come out as planned.
        m_effect.Generator().SetSeed(step.FrameSeed);
    }
    m_effect.RenderFrameAt(event.Progress);
}
