#pragma once
#include <memory>

#include "MediaDevice.h"

// The player's media device: opens each file on the device for its kind, told by its
// first bytes (MusicKindOf): MIDI on TMidiDevice, recorded music on TMixerMusicDevice;
// every other call goes to the device open. Files of no known kind do not open, and do
// not load the music libraries.
class TMusicFileDevice final : public IMediaDevice {
public:
    bool Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink) override;
    bool Play() override { return m_device && m_device->Play(); }
    bool Stop() override { return m_device && m_device->Stop(); }
    bool SeekToStart() override { return m_device && m_device->SeekToStart(); }
    bool Status(TStatusItem item, uint32_t& value) override { return m_device && m_device->Status(item, value); }
    void Close() override;

private:
    std::unique_ptr<IMediaDevice> m_device; // while a file is open
};
