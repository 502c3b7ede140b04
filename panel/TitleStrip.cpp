/*
 * Pure arithmetic that divides the strip's width between the two texts by the header's rule.
 */
#include "TitleStrip.h"

#include <algorithm>

TTitleStrip FitTitleStrip(int room, int gap, int title, int description)
{
    room = std::max(0, room);
    title = std::max(0, title);
    description = std::max(0, description);
    if (title == 0 || description == 0)
        gap = 0;
    if (title + gap + description <= room)
        return {title, description};
    // Room 300, gap 8, widths 250 and 120 give kept 100, title 192, description 100.
    const int kept = std::min(description, room / 3);
    TTitleStrip fit;
    fit.Title = std::clamp(room - gap - kept, 0, title);
    fit.Description = std::clamp(room - gap - fit.Title, 0, description);
    return fit;
}
