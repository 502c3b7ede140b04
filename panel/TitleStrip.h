#pragma once

// How the album's title and description share the panel's title strip: the title from
// the strip's left end, the description against its right end, never overlapping. Both
// keep their whole width when they fit side by side; otherwise the description keeps
// up to a third of the strip, the title takes what it needs of the rest, and the
// description whatever the title leaves. The panel elides a text cut this way and
// shows it whole in a tooltip.
struct TTitleStrip {
    int Title = 0;
    int Description = 0;
};

// `room`: the strip's width; `gap`: the space kept between the two when both are
// there; `title`, `description`: the widths the texts want (0: no text).
TTitleStrip FitTitleStrip(int room, int gap, int title, int description);
