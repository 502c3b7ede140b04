#include "uPlaySound.h"

#include <filesystem>

#include "TestLog.h"

uint8_t TPlaySound::InitialVolume = 10;

TPlaySound::TPlaySound(const std::string& fileName)
    : m_fileName(fileName), m_volume(InitialVolume)
{
    std::error_code ignored;
    // A filesystem error just leaves the device closed instead of throwing.
    m_deviceOpen = !fileName.empty() && std::filesystem::is_regular_file(fileName, ignored);
    Log("music created " + fileName);
}

TPlaySound::~TPlaySound() { Log("music released"); }

bool TPlaySound::Play()
{
    Log("music play");
    m_playing = m_deviceOpen;
    return m_deviceOpen;
}

bool TPlaySound::Stop()
{
    Log("music stop");
    m_playing = false;
    return m_deviceOpen;
}

void TPlaySound::SetVolume(uint8_t level)
{
    // Volume is capped at 15, so a level of 20 is kept as 15.
    m_volume = level > 15 ? 15 : level;
    Log("music volume " + std::to_string(m_volume));
}
