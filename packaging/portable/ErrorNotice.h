#pragma once
#include <string>

namespace portable {

// Tells the person who started an album why it cannot start: on standard error
// always, and where a desktop session is there (DISPLAY or WAYLAND_DISPLAY) also in
// a window or notification, through the first of the desktop's own message tools
// that exists (notify-send, zenity, kdialog, xmessage). A desktop with none of them
// gets the message on standard error only.
void ShowLauncherError(const std::string& message);

} // namespace portable
