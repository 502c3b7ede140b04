#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVAudioFifo;

// The three kinds of file the export writes, picked by the output's extension.
enum class TVideoKind {
    Mp4,      // H.264 yuv420p + AAC: plays everywhere
    WebM,     // VP9 + Opus
    Lossless, // .mkv: FFV1 in RGB + FLAC, frames bit-exact the screen's
};

struct TEncoderSettings {
    // The file to write; empty: the file is made in memory and taken by TakeBytes().
    std::string Path;
    TVideoKind Kind = TVideoKind::Mp4;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Fps = 25;
    // The codec's constant-quality level (CRF); -1 picks the default.
    int32_t Quality = -1;
    bool Audio = false;
    int32_t SampleRate = 48000;
    // False: sound alone (no picture), e.g. an .m4a of AAC for the Mp4 kind.
    bool Video = true;
    // The audio's bit rate; 0 picks the default.
    int64_t AudioBitRate = 0;
};

// Whether the encoders take pictures of width x height: FFmpeg's own rule for any
// picture, which every codec applies when it opens, refuses one where
// 8 x (width + 128) x (height + 128) reaches 2^31.
bool EncoderTakesSize(int32_t width, int32_t height);

// Encodes screens and stereo float PCM into a file with FFmpeg's libraries. Video
// frames come one per call at the frame rate; audio in any amounts, interleaved by the
// caller. Errors are std::runtime_error with FFmpeg's message.
class TVideoEncoder {
public:
    explicit TVideoEncoder(const TEncoderSettings& settings);
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // The next frame. same: the screen is the previous frame's. The lossless stream
    // then writes the previous frame's packet again, so it has every frame of the
    // show; H.264 and VP9 write nothing and let the previous frame last until the next
    // change (variable frame rate), all but the last frame, which ends the video on time.
    void WriteVideo(const TBitmap& screen, bool same, bool last = false);
    // frames x 2 interleaved samples.
    void WriteAudio(const float* samples, int32_t frames);
    // Drains the encoders and writes the trailer.
    void Finish();

    // The encoders' names, for the report ("libx264", "aac").
    std::string VideoCodecName() const;
    std::string AudioCodecName() const;
    // The finished file made in memory (Path empty), handed over once.
    std::vector<uint8_t> TakeBytes() { return std::move(m_memory); }

private:
    void OpenVideo();
    void OpenAudio();
    void EncodeAudioFrames(bool flush);
    void Drain(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
    void Release();
    void CloseOutput();

    TEncoderSettings m_settings;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_sound = nullptr;
    AVPacket* m_packet = nullptr;
    AVPacket* m_repeat = nullptr; // the last lossless frame, written again while it holds
    SwsContext* m_sws = nullptr;
    SwrContext* m_swr = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    int64_t m_videoPts = 0;
    int64_t m_audioPts = 0;
    bool m_fileOpen = false;
    bool m_headerWritten = false;
    std::vector<uint8_t> m_memory; // the file, when it is made in memory
    size_t m_memoryAt = 0;         // where the muxer writes next in it

    static int WriteMemory(void* opaque, uint8_t* data, int size);
    static int64_t SeekMemory(void* opaque, int64_t offset, int whence);
};
