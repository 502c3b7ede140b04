#pragma once
#include <cstdint>

struct TScreenPixels {
    int32_t Width = 0;
    int32_t Height = 0;
};

// The size in pixels of the X screen the player will most likely fill, asked of the X
// server directly so it is known before the toolkit has started: the whole root window,
// which is the screen on a desktop with one monitor. Empty when the toolkit will not
// use X (another platform asked for, or a Wayland session, where connecting could start
// an X server only for this) or when there is no X server to ask. Only a guess: the
// caller compares it with what the toolkit finds.
TScreenPixels GuessScreenPixels();
