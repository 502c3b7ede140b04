// The master loudspeaker volume over the ALSA simple mixer of the "default" card.
#include "VolumeMixer.h"

#include <alsa/asoundlib.h>
#include <initializer_list>

#include "AudioQuiet.h"

namespace {

class TAlsaVolumeMixer final : public IVolumeMixer {
public:
    explicit TAlsaVolumeMixer(snd_mixer_t* handle) : m_handle(handle) {}
    ~TAlsaVolumeMixer() override { snd_mixer_close(m_handle); }

    bool FindVolumeControl() override
    {
        snd_mixer_handle_events(m_handle);
        m_elem = nullptr;
        // The names the loudspeaker volume goes by on common cards, best first.
        for (const char* name : {"Master", "Speaker", "PCM"}) {
            snd_mixer_selem_id_t* id;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, name);
            snd_mixer_elem_t* elem = snd_mixer_find_selem(m_handle, id);
            if (elem && snd_mixer_selem_has_playback_volume(elem) &&
                snd_mixer_selem_get_playback_volume_range(elem, &m_min, &m_max) == 0 && m_max > m_min) {
                m_elem = elem;
                return true;
            }
        }
        return false;
    }

    bool ReadVolume(uint32_t& value) override
    {
        if (!m_elem)
            return false;
        long raw;
        if (snd_mixer_selem_get_playback_volume(m_elem, SND_MIXER_SCHN_FRONT_LEFT, &raw) < 0 &&
            snd_mixer_selem_get_playback_volume(m_elem, SND_MIXER_SCHN_MONO, &raw) < 0)
            return false;
        // A control with few steps cannot hold every value: while it still holds what
        // we set, report what we set.
        if (m_haveSet && raw == m_setRaw) {
            value = m_setValue;
            return true;
        }
        value = uint32_t(((raw - m_min) * 65535 + (m_max - m_min) / 2) / (m_max - m_min));
        return true;
    }

    bool WriteVolume(uint32_t value) override
    {
        if (!m_elem)
            return false;
        if (value > 65535)
            value = 65535;
        const long raw = m_min + long((int64_t(value) * (m_max - m_min) + 32767) / 65535);
        if (snd_mixer_selem_set_playback_volume_all(m_elem, raw) < 0)
            return false;
        m_haveSet = true;
        m_setRaw = raw;
        m_setValue = value;
        return true;
    }

private:
    snd_mixer_t* m_handle;
    snd_mixer_elem_t* m_elem = nullptr;
    long m_min = 0, m_max = 0;
    bool m_haveSet = false;
    long m_setRaw = 0;
    uint32_t m_setValue = 0;
};

} // namespace

std::unique_ptr<IVolumeMixer> CreateAlsaVolumeMixer()
{
    SilenceAudioLibraries();
    snd_mixer_t* handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0)
        return nullptr;
    if (snd_mixer_attach(handle, "default") < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle) < 0) {
        snd_mixer_close(handle);
        return nullptr;
    }
    return std::make_unique<TAlsaVolumeMixer>(handle);
}
