/*
 * Paints a show's screen at any instant, in any order of instants. DrawAt finds the last timeline
 * event at or before the instant. It then draws the step whose photo is on the screen, or,
 * mid-transition, the outgoing and incoming photos composed through a transition map kept for one
 * step. PhotoOf builds each step's moving photo on demand, caches it by step and drops steps older
 * than the one shown before it.
 */
#include "ShowPainter.h"

#include <algorithm>

#include "CaptionPainter.h"
#include "JpegPicture.h"
#include "ShowRules.h"

TShowPainter::TShowPainter(const std::string& albumPath, const TTimeline& timeline)
    : m_timeline(timeline), m_file(albumPath), m_album(ReadAlbum(m_file))
{
    if (!m_album.Opened)
        throw EAlbumError(albumPath + " holds no album");
}

int32_t TShowPainter::ShownStep(int32_t step) const
{
    // Step 0 is never walked past, so the result is always a drawing step or photo 0. For example,
    // if step 5 has effect 40 and step 4 draws a photo with data, step 5 gives 4.
    while (step > 0) {
        const TTimelineStep& s = m_timeline.Steps[size_t(step)];
        const bool draws = s.Effect == 0 || s.Effect <= 35;
        const size_t photo = size_t(s.Photo);
        if (draws && photo < m_album.Photos.size() && m_album.Photos[photo].Size > 0)
            break;
        --step;
    }
    return step;
}

const TMotionPhoto& TShowPainter::PhotoOf(int32_t step)
{
    auto found = m_photos.find(step);
    if (found != m_photos.end())
        return found->second;
    // Steps drawn before the one shown ahead of this will not be asked for again.
    const int32_t keepFrom = ShownStep(std::max(0, ShownStep(step) - 1));
    std::erase_if(m_photos, [&](const auto& entry) { return entry.first < keepFrom; });

    const TTimelineStep& s = m_timeline.Steps[size_t(step)];
    const size_t photo = size_t(s.Photo);
    TMotionPhoto made;
    // A photo index out of range or with no data leaves `made` empty. DrawStep answers that by
    // only sizing the screen.
    if (photo < m_album.Photos.size() && m_album.Photos[photo].Size > 0) {
        const TPhotoEntry& entry = m_album.Photos[photo];
        const TJpegPicture picture(m_file.JpegAt(entry.Offset, entry.Size, "a photo's data"));
        // Seeding with the step's MotionSeed replays the motion draws that BuildTimeline skipped,
        // so the plan matches the timeline's generator order.
        TRandom rng(s.MotionSeed);
        const TShowSection* show = m_album.Show ? &*m_album.Show : nullptr;
        const TMotionPlan plan = PlanPhotoMotion(show, m_album.Header.Interval, s.Photo, step, picture.Width(),
                                                 picture.Height(), m_timeline.Width, m_timeline.Height, rng);
        made = TMotionPhoto(picture, plan, m_timeline.Width, m_timeline.Height);
        if (show && size_t(s.Photo) < show->Photos.size())
            made.SetOverlay(CaptionOverlay(show->Photos[size_t(s.Photo)].Caption, m_timeline.Width, m_timeline.Height));
    }
    return m_photos.emplace(step, std::move(made)).first->second;
}

void TShowPainter::DrawStep(int32_t step, double ms, TBitmap& screen)
{
    const TMotionPhoto& photo = PhotoOf(step);
    if (photo.Empty()) {
        screen.SetSize(m_timeline.Width, m_timeline.Height);
        return;
    }
    // Motion time is counted from the step's own start, not from the show's start.
    photo.DrawAt(ms - double(m_timeline.Steps[size_t(step)].StartMs), screen);
}

void TShowPainter::DrawAt(double ms, TBitmap& screen)
{
    const auto& events = m_timeline.Events;
    // The last change of the screen at or before ms.
    const auto after = std::upper_bound(events.begin(), events.end(), ms,
                                        [](double t, const TTimelineEvent& e) { return t < double(e.TimeMs); });
    // An instant before the first event, such as a negative ms, draws the first event.
    const TTimelineEvent event = after == events.begin() ? events.front() : *(after - 1);
    const int32_t step = event.Step;
    const TTimelineStep& s = m_timeline.Steps[size_t(step)];
    // Progress 100 is the transition's last frame and counts as the whole incoming photo. A step
    // whose photo is not drawn is no transition at all.
    const bool midTransition = event.Progress >= 0 && event.Progress < 100 && s.Effect >= 1 && s.Effect <= 35 &&
                               ShownStep(step) == step;
    if (!midTransition) {
        DrawStep(ShownStep(step), ms, screen);
        return;
    }
    DrawStep(ShownStep(step - 1), ms, screen);
    DrawStep(step, ms, m_incoming);
    // The map is rebuilt only when the step changes, so later instants of the same transition
    // reuse the frames it has already laid down.
    if (!m_map || m_mapStep != step) {
        m_map.emplace(s.Effect, m_timeline.Width, m_timeline.Height, s.DrawsProgress0 ? 0 : ProgressStep, s.FrameSeed);
        m_mapStep = step;
    }
    m_map->AdvanceTo(event.Progress);
    m_map->Compose(screen, m_incoming);
}
