#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "NotifySink.h"

// The status items and modes the player asks its media device about.
enum class TStatusItem : uint32_t { Length = 1, Position = 2, Mode = 4 };
constexpr uint32_t MODE_STOP = 525;
constexpr uint32_t MODE_PLAY = 526;

// A media device plays one music file. Every call comes from the UI thread. The device
// posts a notice through its sink when an open completes, and when a play completes
// (the piece reached its end), is aborted by Stop or superseded by another Play; the
// sink carries it to the UI thread, never running the handler on the audio thread.
class IMediaDevice {
public:
    virtual ~IMediaDevice() = default;

    // Opens the file; false for a missing, unreadable or unplayable file.
    virtual bool Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink) = 0;
    // Plays on from the current position.
    virtual bool Play() = 0;
    // Stops, keeping the position.
    virtual bool Stop() = 0;
    // Goes to the start; a running play stops there, without a notice.
    virtual bool SeekToStart() = 0;
    // Length and position in milliseconds, mode MODE_STOP or MODE_PLAY; false on failure.
    virtual bool Status(TStatusItem item, uint32_t& value) = 0;
    // Closes the file; posts nothing afterwards.
    virtual void Close() = 0;
};

// The player's device (TMusicFileDevice): MIDI through the synthesizer, the rest through
// SDL2_mixer.
std::unique_ptr<IMediaDevice> CreateSdlMediaDevice();
