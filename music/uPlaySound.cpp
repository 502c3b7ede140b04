#include "uPlaySound.h"

#include "MusicRules.h"
#include "NotifyWindow.h"

#include <algorithm>

namespace {
// FindVolumeControl's results.
constexpr int kFound = 0;
constexpr int kNoMixer = 1;
constexpr int kNoControl = 2;
} // namespace

TPlaySound::TPlaySound(const std::string& fileName)
    : m_fileName(fileName), m_mixer(CreateAlsaVolumeMixer()), m_device(CreateSdlMediaDevice())
{
    Create();
}

TPlaySound::TPlaySound(const std::string& fileName, std::unique_ptr<IMediaDevice> device,
                       std::unique_ptr<IVolumeMixer> mixer)
    : m_fileName(fileName), m_mixer(std::move(mixer)), m_device(std::move(device))
{
    Create();
}

TPlaySound::~TPlaySound()
{
    Destroy();
}

void TPlaySound::Create()
{
    // The hidden window: notices posted to it are handled on the UI thread.
    m_notifyWindow = new TNotifyWindow([this] { HandleNotify(); });
    m_deviceOpen = OpenDevice();
    m_playing = false;
    // The mixer was opened by the constructor (absent when there is none).
    ReadVolume();
}

bool TPlaySound::OpenDevice()
{
    if (!m_device || !m_device->Open(m_fileName, m_notifyWindow->Sink())) {
        m_deviceId = 0;
        return false;
    }
    m_deviceId = 1;
    return true;
}

void TPlaySound::CloseDevice()
{
    if (m_deviceId != 0) {
        m_device->Close();
        m_deviceId = 0;
    }
}

bool TPlaySound::Play()
{
    if (m_deviceId == 0 || !m_device->Play())
        return false;
    m_playing = true;
    return true;
}

bool TPlaySound::Stop()
{
    if (m_deviceId == 0 || !m_device->Stop())
        return false;
    m_playing = false;
    return true;
}

bool TPlaySound::Rewind()
{
    return m_deviceId != 0 && m_device->SeekToStart();
}

uint32_t TPlaySound::Status(TStatusItem item)
{
    uint32_t value = 0;
    if (m_deviceId == 0 || !m_device->Status(item, value))
        return 0;
    return value;
}

// A looping piece (MusicLoops) that has stopped at its end starts again while Playing;
// any piece still playing with its position at its length starts again.
void TPlaySound::HandleNotify()
{
    const uint32_t mode = Status(TStatusItem::Mode);
    if (mode == MODE_STOP) {
        if (MusicLoops(m_fileName) && m_playing) {
            Rewind();
            Play();
        }
    } else if (mode == MODE_PLAY) {
        if (Status(TStatusItem::Length) == Status(TStatusItem::Position)) {
            Rewind();
            Play();
        }
    }
}

int TPlaySound::FindVolumeControl()
{
    if (!m_mixer)
        return kNoMixer;
    return m_mixer->FindVolumeControl() ? kFound : kNoControl;
}

void TPlaySound::ReadVolume()
{
    if (FindVolumeControl() != kFound)
        return;
    uint32_t value;
    if (m_mixer->ReadVolume(value))
        m_volume = uint8_t(std::min<uint32_t>(value, 65535) >> 12);
}

void TPlaySound::SetVolume(uint8_t level)
{
    // Compared before the cut to 15, so 20 at level 15 writes the volume again.
    if (level == m_volume)
        return;
    m_volume = level > 15 ? 15 : level;
    if (FindVolumeControl() != kFound)
        return;
    m_mixer->WriteVolume(uint32_t(m_volume) << 12);
}

void TPlaySound::Destroy()
{
    // No notice may reach HandleNotify from here on: the hidden window goes first,
    // with every notice already posted to it.
    delete m_notifyWindow;
    m_notifyWindow = nullptr;
    CloseDevice();
    m_mixer.reset();
}
