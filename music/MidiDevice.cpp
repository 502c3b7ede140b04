#include "MidiDevice.h"

#include <vector>

#include "FileError.h"
#include "RegularFile.h"

namespace {

constexpr size_t kMaxMidiBytes = 16u << 20;

} // namespace

bool TMidiDevice::Open(const std::string& fileName, std::shared_ptr<TNotifySink> sink)
{
    Close();
    if (!m_output.Acquire())
        return false;
    m_sink = std::move(sink);
    const TMusicLibraries& lib = m_output.Lib();
    std::vector<uint8_t> data;
    try {
        data = ReadWholeFile(fileName, "the music", kMaxMidiBytes);
    } catch (const EFileError&) {
        Close();
        return false;
    }
    int rate = TMusicOutput::kRate, channels = 2;
    Uint16 format = 0;
    if (!lib.Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels != 2) {
        Close();
        return false;
    }
    try {
        m_synth = std::make_unique<TSynthesizer>(data, rate);
    } catch (const std::exception&) {
        Close();
        return false;
    }
    lib.Mix_HookMusic(&TMidiDevice::Hook, this);
    std::lock_guard<std::mutex> lock(m_mutex);
    PostNoticeLocked(); // the open has completed
    return true;
}

void TMidiDevice::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink.reset();
    }
    if (m_synth) {
        m_output.Lib().Mix_HookMusic(nullptr, nullptr); // returns once the hook can no longer run
        m_synth.reset();
    }
    m_output.Release();
}

void TMidiDevice::PostNoticeLocked()
{
    if (m_sink)
        m_sink->Post();
}

// The audio thread's mixing call.
void TMidiDevice::Hook(void* self, Uint8* stream, int len)
{
    static_cast<TMidiDevice*>(self)->Render(reinterpret_cast<int16_t*>(stream), len / 4);
}

// The piece up to its end, then the synthesizer alone, so the last notes ring out while
// the UI thread decides what comes next.
void TMidiDevice::Render(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int done = 0;
    if (m_synth->Playing()) {
        done = m_synth->RenderPiece(out, frames);
        if (!m_synth->Playing())
            PostNoticeLocked(); // the end of the last track
    }
    // Once the last voice has died away the mixer's silence stands as it is, so a
    // stopped piece costs no synthesis.
    if (done < frames && (done > 0 || m_synth->Sounding()))
        m_synth->RenderRest(out + 2 * done, frames - done);
}

bool TMidiDevice::Play()
{
    if (!m_synth)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_synth->Playing() || m_synth->AtEnd()) {
        PostNoticeLocked(); // the running play is superseded, or nothing is left to play
        return true;
    }
    return m_synth->Start();
}

bool TMidiDevice::Stop()
{
    if (!m_synth)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_synth->Playing())
        return true;
    m_synth->Stop();
    PostNoticeLocked(); // the running play is aborted
    return true;
}

bool TMidiDevice::SeekToStart()
{
    if (!m_synth)
        return false;
    // Ends a running play without a notice: the caller is about to play on from the start.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_synth->Rewind();
}

bool TMidiDevice::Status(TStatusItem item, uint32_t& value)
{
    if (!m_synth)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (item) {
    case TStatusItem::Length:
        value = m_synth->LengthMs();
        return true;
    case TStatusItem::Position:
        value = m_synth->PositionMs();
        return true;
    case TStatusItem::Mode:
        value = m_synth->Playing() ? MODE_PLAY : MODE_STOP;
        return true;
    }
    return false;
}
