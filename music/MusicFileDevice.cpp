/*
 * Picks the device that plays a file from the file's first bytes and then forwards every later
 * call to that device.
 */
#include "MusicFileDevice.h"

#include <vector>

#include "FileError.h"
#include "MidiDevice.h"
#include "MixerMusicDevice.h"
#include "MusicRules.h"
#include "RegularFile.h"

bool TMusicFileDevice::Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink)
{
    Close();
    std::vector<uint8_t> head;
    try {
        uint64_t size = 0;
        // Played as a stream: any size will do.
        head = ReadFileStart(fileName, "the music", UINT64_MAX, kMusicHeadBytes, size);
    } catch (const EFileError&) {
        return false;
    }
    const TMusicKind kind = MusicKindOf(head);
    if (kind == TMusicKind::Unknown)
        return false;
    // The chosen device loads the music libraries only inside its own Open, so a file of Unknown
    // kind never loads them.
    if (kind == TMusicKind::Midi)
        m_device = std::make_unique<TMidiDevice>();
    else
        m_device = std::make_unique<TMixerMusicDevice>(kind);
    if (!m_device->Open(fileName, std::move(sink))) {
        // Dropping the device makes Play, Stop and the other calls return false.
        m_device.reset();
        return false;
    }
    return true;
}

void TMusicFileDevice::Close()
{
    if (m_device) {
        m_device->Close();
        m_device.reset();
    }
}

std::unique_ptr<IMediaDevice> CreateSdlMediaDevice()
{
    return std::make_unique<TMusicFileDevice>();
}
