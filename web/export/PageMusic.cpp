#include "PageMusic.h"

#include <algorithm>

#include "DecodedMusic.h"
#include "MidiMusic.h"
#include "MusicOutput.h"
#include "MusicRules.h"
#include "VideoEncoder.h"

namespace {

// FFmpeg's own AAC encoder is close to transparent for stereo music from about 128 kbit/s
// on; more would mostly grow the page (base64 adds a third), about a megabyte a minute.
constexpr int64_t AacBitRate = 128000;
// The player's mixer runs at this rate; the synthesizer renders there as in the player.
constexpr int32_t Rate = TMusicOutput::kRate;
constexpr int32_t Chunk = 4096;
// Music past a loop's end that is never heard: browsers cut the file's end to the
// millisecond of its MP4 edit list (Chromium drops up to 44 frames), which must not
// move the loop's end.
constexpr int64_t LoopEndMargin = 2048;
// Long enough for any release and reverb to die away after a piece's end.
constexpr int64_t LongestRingOut = 10 * Rate;

// A WAV a browser decodes itself: PCM or float samples ("fmt " first, as writers put it).
bool PlainWav(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 22 || !std::equal(bytes.begin() + 12, bytes.begin() + 16, "fmt "))
        return false;
    const int tag = bytes[20] | bytes[21] << 8;
    return tag == 1 || tag == 3 || tag == 0xFFFE;
}

// Reads `frames` frames of `music` into the encoder.
void Pass(TMusicSource& music, int64_t frames, TVideoEncoder& encoder, const std::function<void()>& poll)
{
    std::vector<float> buffer(size_t(Chunk) * 2);
    for (int64_t done = 0; done < frames;) {
        if (poll)
            poll();
        const auto n = int32_t(std::min<int64_t>(Chunk, frames - done));
        music.Read(buffer.data(), n);
        encoder.WriteAudio(buffer.data(), n);
        done += n;
    }
}

} // namespace

TPageMusic PageMusic(const std::vector<uint8_t>& bytes, const std::string& fileName,
                     const std::function<void()>& poll)
{
    TPageMusic page;
    const TMusicKind kind = 
        MusicKindOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(std::min(bytes.size(), kMusicHeadBytes))));
    // Every browser decodes these as they are. Ogg (Vorbis, Opus) and FLAC are not kept:
    // Safari on older iPhones and Macs decodes neither.
    if (kind == TMusicKind::Mp3 || (kind == TMusicKind::Wav && PlainWav(bytes))) {
        page.Bytes = bytes;
        page.Type = kind == TMusicKind::Mp3 ? "audio/mpeg" : "audio/wav";
        return page;
    }
    page.Type = "audio/mp4";
    page.SampleRate = Rate;
    TEncoderSettings settings;
    settings.Kind = TVideoKind::Mp4;
    settings.Video = false;
    settings.Audio = true;
    settings.SampleRate = Rate;
    settings.AudioBitRate = AacBitRate;
    TVideoEncoder encoder(settings);
    if (IsMidiMusic(bytes)) {
        TMidiMusic music(bytes, MusicLoops(fileName), Rate);
        const auto pass = int64_t(music.PassFrames());
        if (music.Loops()) {
            // The first pass, then the start of the second with the first one's last
            // notes ringing into it. Repeating from `ringOut` on is then the piece as the
            // player repeats it, seam and all, while the first start is the piece's own.
            const int64_t ringOut = TMidiMusic(bytes, true, Rate).RingOutFrames(pass);
            Pass(music, pass + ringOut + LoopEndMargin, encoder, poll);
            page.Loops = true;
            page.LoopStart = ringOut;
            page.LoopEnd = pass + ringOut;
        } else {
            // Played once: the piece, and its last notes until they die away.
            Pass(music, pass, encoder, poll);
            std::vector<float> buffer(size_t(Chunk) * 2);
            for (int64_t ringOut = 0; ringOut < LongestRingOut && music.Sounding(); ringOut += Chunk) {
                music.Read(buffer.data(), Chunk);
                encoder.WriteAudio(buffer.data(), Chunk);
            }
        }
    } else {
        TDecodedMusic counting(bytes, Rate);
        const int64_t frames = counting.CountFrames();
        TDecodedMusic music(bytes, Rate);
        Pass(music, frames, encoder, poll);
    }
    encoder.Finish();
    page.Bytes = encoder.TakeBytes();
    return page;
}
