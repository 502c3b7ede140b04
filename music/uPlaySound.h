#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "MediaDevice.h"
#include "MusicRules.h"
#include "VolumeMixer.h"

class TNotifyWindow;

// Plays one music file behind the slide show, starting a looping piece (MusicLoops)
// again whenever it ends, and sets the loudspeaker volume in 16 steps (0 to 15). Lives on the UI thread:
// the device's completion notices are posted to the hidden NotifyWindow and handled
// there by HandleNotify.
class TPlaySound {
public:
    // The real device (SDL2_mixer, MIDI through fluidsynth) and the ALSA master volume.
    explicit TPlaySound(const std::string& fileName);
    // Any device and mixer; a null mixer means there is none.
    TPlaySound(const std::string& fileName, std::unique_ptr<IMediaDevice> device,
               std::unique_ptr<IVolumeMixer> mixer);
    ~TPlaySound();
    TPlaySound(const TPlaySound&) = delete;
    TPlaySound& operator=(const TPlaySound&) = delete;

    const std::string& FileName() const { return m_fileName; }
    bool DeviceOpen() const { return m_deviceOpen; }
    uint8_t Volume() const { return m_volume; }
    bool Playing() const { return m_playing; }

    bool Play();
    bool Stop();
    void SetVolume(uint8_t level);

    // The extension of a file name with its dot, upper-cased (MusicRules' UpperExtension).
    static std::string UpperExtension(const std::string& fileName) { return ::UpperExtension(fileName); }

private:
    void Create();
    bool OpenDevice();
    void CloseDevice();
    bool Rewind();
    uint32_t Status(TStatusItem item);
    void HandleNotify();
    int FindVolumeControl();
    void ReadVolume();
    void Destroy();

    std::string m_fileName;
    std::unique_ptr<IVolumeMixer> m_mixer;
    bool m_playing = false;
    uint16_t m_deviceId = 0;
    TNotifyWindow* m_notifyWindow = nullptr;
    uint8_t m_volume = 0;
    bool m_deviceOpen = false;

    std::unique_ptr<IMediaDevice> m_device;
};
