// The master loudspeaker volume over the ALSA simple mixer of the "default" card.
#include "VolumeMixer.h"

#include <alloca.h>
#include <cstring>
#include <initializer_list>

#include "AudioQuiet.h"
#include "MusicLibraries.h"
#include "VolumeScale.h"

namespace {

// Owns the open mixer handle and closes it when destroyed, so the library table must outlive it.
// Reads and writes act on the control FindVolumeControl last found, and fail while there is none.
class TAlsaVolumeMixer final : public IVolumeMixer {
public:
    TAlsaVolumeMixer(const TMusicLibraries& lib, snd_mixer_t* handle) : m_lib(&lib), m_handle(handle) {}
    ~TAlsaVolumeMixer() override { m_lib->snd_mixer_close(m_handle); }

    bool FindVolumeControl() override
    {
        // Handles pending mixer events first, so the element list searched below reflects changes
        // since the last call.
        m_lib->snd_mixer_handle_events(m_handle);
        // (What snd_mixer_selem_id_alloca does, through the loaded library.)
        const size_t idSize = m_lib->snd_mixer_selem_id_sizeof();
        // The id's struct is opaque, so its size is asked of the loaded library; the stack storage
        // lasts until this method returns.
        auto* id = static_cast<snd_mixer_selem_id_t*>(alloca(idSize));
        // The names the loudspeaker volume goes by on common cards, best first.
        for (const char* name : {"Master", "Speaker", "PCM"}) {
            std::memset(id, 0, idSize);
            m_lib->snd_mixer_selem_id_set_index(id, 0);
            m_lib->snd_mixer_selem_id_set_name(id, name);
            snd_mixer_elem_t* elem = m_lib->snd_mixer_find_selem(m_handle, id);
            long min, max;
            // A control is taken only with a playback volume and a range of more than one value;
            // otherwise the next name is tried.
            if (elem && m_lib->snd_mixer_selem_has_playback_volume(elem) &&
                m_lib->snd_mixer_selem_get_playback_volume_range(elem, &min, &max) == 0 && max > min) {
                // The scale is rebuilt only when the control or its range changed, so finding the
                // same control again keeps what the scale recorded.
                if (elem != m_elem || min != m_min || max != m_max)
                    m_scale = TVolumeScale(min, max);
                m_elem = elem;
                m_min = min;
                m_max = max;
                return true;
            }
        }
        m_elem = nullptr;
        return false;
    }

    bool ReadVolume(uint32_t& value) override
    {
        if (!m_elem)
            return false;
        long raw;
        // Channel 0: front left, or the only one of a mono control.
        if (m_lib->snd_mixer_selem_get_playback_volume(m_elem, SND_MIXER_SCHN_FRONT_LEFT, &raw) < 0)
            return false;
        value = m_scale.FromRaw(raw);
        return true;
    }

    bool WriteVolume(uint32_t value) override
    {
        if (!m_elem)
            return false;
        // Sets every channel to one raw value; the scale records the value only after the write
        // succeeded.
        if (m_lib->snd_mixer_selem_set_playback_volume_all(m_elem, m_scale.ToRaw(value)) < 0)
            return false;
        m_scale.Set(value);
        return true;
    }

private:
    const TMusicLibraries* m_lib;
    snd_mixer_t* m_handle;
    snd_mixer_elem_t* m_elem = nullptr;
    long m_min = 0, m_max = 0;
    TVolumeScale m_scale{0, 1};
};

} // namespace

// Null when the libraries are not loaded or the default card's mixer cannot be opened, attached,
// registered or loaded; after a successful open, each failure closes the handle.
std::unique_ptr<IVolumeMixer> CreateAlsaVolumeMixer()
{
    const TMusicLibraries* lib = TMusicLibraries::Get();
    if (!lib)
        return nullptr;
    // Quieted before the first ALSA call, so a machine without a sound card prints nothing.
    SilenceAudioLibraries();
    snd_mixer_t* handle = nullptr;
    if (lib->snd_mixer_open(&handle, 0) < 0)
        return nullptr;
    if (lib->snd_mixer_attach(handle, "default") < 0 || lib->snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        lib->snd_mixer_load(handle) < 0) {
        lib->snd_mixer_close(handle);
        return nullptr;
    }
    return std::make_unique<TAlsaVolumeMixer>(*lib, handle);
}
