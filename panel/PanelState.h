#pragma once
#include <QString>
#include <cstdint>

// What the control panel shows of the player, read back from its controls: what the
// main window last told it, and the check buttons as the user's clicks left them.
struct TPanelState {
    bool SlideShow = false;    // the slide-show button is checked
    bool Music = false;        // the music button is checked
    bool MusicControls = false; // the music button, a volume button or the volume number is there
    QString Volume;            // the volume number as it reads
    bool First = false;        // the page buttons that are enabled
    bool Previous = false;
    bool Next = false;
    bool Last = false;
    int32_t SelectedPhoto = -1; // the highlighted thumbnail; -1 for none
    int32_t Thumbnails = 0;     // the thumbnails arrived so far
    bool ThumbView = false;     // the thumbnail-view button is checked
    bool HideTimer = false;     // the panel is counting down to hiding itself
};
