#pragma once
#include <memory>
#include <mutex>

#include "MediaDevice.h"
#include "MusicOutput.h"
#include "MusicRules.h"

// The media device for recorded music (WAV, AIFF, OGG, Opus, FLAC, MP3): SDL2_mixer's
// Mix_Music, of the kind the file's first bytes told, so the mixer never guesses by the
// file's extension. The mixer's finished-hook marks the end and posts the notice.
class TMixerMusicDevice final : public IMediaDevice {
public:
    explicit TMixerMusicDevice(TMusicKind kind) : m_kind(kind) {}
    ~TMixerMusicDevice() override { Close(); }

    bool Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink) override;
    bool Play() override;
    bool Stop() override;
    bool SeekToStart() override;
    bool Status(TStatusItem item, uint32_t& value) override;
    void Close() override;

private:
    static void Finished();
    void PostNotice();
    void PostNoticeLocked(); // with m_mutex held, from any thread
    bool Playing();
    bool AtEnd();

    const TMusicKind m_kind;
    TMusicOutput m_output;
    std::mutex m_mutex; // what the audio thread shares: m_atEnd and m_sink
    std::shared_ptr<TNotifySink> m_sink;
    bool m_atEnd = false;
    Mix_Music* m_music = nullptr; // while open
    bool m_started = false;
    bool m_paused = false;
};
