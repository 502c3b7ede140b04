// Placeholder until the music player lands: no device, the volume is only stored.
#include "uPlaySound.h"

TPlaySound::TPlaySound(const std::string& fileName) : m_fileName(fileName) {}
TPlaySound::~TPlaySound() = default;
bool TPlaySound::Play() { return false; }
bool TPlaySound::Stop() { return false; }
void TPlaySound::SetVolume(uint8_t level)
{
    if (level == m_volume)
        return;
    m_volume = level > 15 ? 15 : level;
}
