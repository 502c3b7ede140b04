#pragma once
#include <memory>
#include <mutex>

#include "MediaDevice.h"
#include "MusicOutput.h"
#include "Synthesizer.h"

// The media device for MIDI: a TSynthesizer rendered through SDL2_mixer's music hook,
// not SDL2_mixer's own MIDI (which reports no length or position, cannot rewind,
// resumes mid-piece after a halt and signals the end seconds after the last note). The
// piece ends exactly at the end of its last track, position and length come from the
// file's tempo map, and rewinding starts a fresh player.
class TMidiDevice final : public IMediaDevice {
public:
    ~TMidiDevice() override { Close(); }

    bool Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink) override;
    bool Play() override;
    bool Stop() override;
    bool SeekToStart() override;
    bool Status(TStatusItem item, uint32_t& value) override;
    void Close() override;

private:
    static void Hook(void* self, Uint8* stream, int len);
    void Render(int16_t* out, int frames);
    void PostNoticeLocked();

    TMusicOutput m_output;
    std::mutex m_mutex; // what the audio thread shares: m_synth's state and m_sink
    std::shared_ptr<TNotifySink> m_sink;
    std::unique_ptr<TSynthesizer> m_synth; // while open; the hook renders it
};
