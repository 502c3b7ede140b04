#pragma once
#include <cstdint>

struct xcb_connection_t;

struct TScreenPixels {
    int32_t Width = 0;
    int32_t Height = 0;
};

// The size in pixels of the X screen the player will most likely fill, asked of the X
// server directly so it is known before the toolkit has started: the whole root window,
// which is the screen on a desktop with one monitor. Only a guess: the caller compares
// it with what the toolkit finds.
//
// The connection stays open until Close (or the end): an X server with no other client
// resets itself when the last one leaves and turns new connections away meanwhile, the
// toolkit's own among them. Ask on one thread, Close on another once Ask has returned.
class TScreenGuess {
public:
    TScreenGuess() = default;
    ~TScreenGuess() { Close(); }
    TScreenGuess(const TScreenGuess&) = delete;
    TScreenGuess& operator=(const TScreenGuess&) = delete;

    // Empty when the toolkit will not use X (another platform asked for, or a Wayland
    // session, where connecting could start an X server only for this) or when there is
    // no X server to ask.
    TScreenPixels Ask();
    void Close();

private:
    xcb_connection_t* m_connection = nullptr;
};
