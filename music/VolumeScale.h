#pragma once
#include <cstdint>

// Maps a mixer control's raw range onto 0..65535 and back. A control with few steps
// (say 0..87) cannot hold every value, so reading back what was set would drift down a
// level: while the control still holds the raw value last set, the value set is
// reported instead.
class TVolumeScale {
public:
    TVolumeScale(long min, long max) : m_min(min), m_max(max) {}

    long ToRaw(uint32_t value) const
    {
        if (value > 65535)
            value = 65535;
        return m_min + long((int64_t(value) * (m_max - m_min) + 32767) / 65535);
    }

    // Call after the control accepted ToRaw(value).
    void Set(uint32_t value)
    {
        m_haveSet = true;
        m_setValue = value > 65535 ? 65535 : value;
        m_setRaw = ToRaw(m_setValue);
    }

    uint32_t FromRaw(long raw) const
    {
        if (m_haveSet && raw == m_setRaw)
            return m_setValue;
        if (raw <= m_min)
            return 0;
        if (raw >= m_max)
            return 65535;
        return uint32_t(((int64_t(raw) - m_min) * 65535 + (m_max - m_min) / 2) / (m_max - m_min));
    }

private:
    long m_min, m_max;
    bool m_haveSet = false;
    long m_setRaw = 0;
    uint32_t m_setValue = 0;
};
