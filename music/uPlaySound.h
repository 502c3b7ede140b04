#pragma once
#include <cstdint>
#include <string>

// Plays one music file behind the slide show and sets the loudspeaker volume in 16
// steps. Placeholder interface: the main window uses exactly these members.
class TPlaySound {
public:
    explicit TPlaySound(const std::string& fileName);
    ~TPlaySound();
    TPlaySound(const TPlaySound&) = delete;
    TPlaySound& operator=(const TPlaySound&) = delete;

    const std::string& FileName() const { return m_fileName; }
    bool DeviceOpen() const { return m_deviceOpen; }
    uint8_t Volume() const { return m_volume; }

    bool Play();
    bool Stop();
    void SetVolume(uint8_t level);

private:
    std::string m_fileName;
    bool m_deviceOpen = false;
    bool m_playing = false;
    uint8_t m_volume = 0;
};
