#pragma once
// Stand-in music player for the main window's tests: it "opens" a file that exists,
// keeps the volume it is given and records each call.
#include <cstdint>
#include <string>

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

    // Test side.
    static uint8_t InitialVolume; // the loudspeaker level found at creation
    bool Playing() const { return m_playing; }

private:
    std::string m_fileName;
    bool m_deviceOpen = false;
    bool m_playing = false;
    uint8_t m_volume = 0;
};
