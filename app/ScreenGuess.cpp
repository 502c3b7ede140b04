/*
 * Asks the X server for the pixel size of the screen the player will fill, but only when the
 * environment shows the toolkit will use X. The connection stays in m_connection until Close, so a
 * second Ask while it is open returns empty.
 */
#include "ScreenGuess.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

bool ToolkitWillUseX()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A non-empty QT_QPA_PLATFORM decides alone: any value starting with "xcb" means X.
    if (platform && *platform)
        return std::strncmp(platform, "xcb", 3) == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0))
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

} // namespace

TScreenPixels TScreenGuess::Ask()
{
    if (m_connection || !ToolkitWillUseX())
        return {};
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // A failed connection is still kept, so Close disconnects it and a later Ask returns empty.
    if (xcb_connection_has_error(m_connection))
        return {};
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // screenNumber comes from DISPLAY; with fewer roots than that, rem reaches 0 and the result is
    // empty.
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem <= 0)
        return {};
    return {screen.data->width_in_pixels, screen.data->height_in_pixels};
}

void TScreenGuess::Close()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}
