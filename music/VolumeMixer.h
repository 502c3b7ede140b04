#pragma once
#include <cstdint>
#include <memory>

// The master loudspeaker volume as a value from 0 to 65535.
class IVolumeMixer {
public:
    virtual ~IVolumeMixer() = default;
    // Finds the volume control; false when the mixer has none.
    virtual bool FindVolumeControl() = 0;
    virtual bool ReadVolume(uint32_t& value) = 0;
    virtual bool WriteVolume(uint32_t value) = 0;
};

// The ALSA simple mixer of the default card, or nullptr when there is no card.
std::unique_ptr<IVolumeMixer> CreateAlsaVolumeMixer();
