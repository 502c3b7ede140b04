#pragma once
#include <cstdint>
#include <vector>

#include "MusicSource.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

// A compressed or PCM music file (WAV, MP3, OGG, FLAC, ...) decoded from memory by
// FFmpeg and converted to stereo float at the asked rate, a packet at a time.
class TDecodedMusic : public TMusicSource {
public:
    // EVideoInputError when FFmpeg finds no audio it can decode in the bytes.
    TDecodedMusic(std::vector<uint8_t> bytes, int32_t sampleRate);
    ~TDecodedMusic() override;
    void Read(float* out, int32_t frames) override;
    // Decodes on to the end, counting the frames from where reading stands; Read gives
    // silence after it.
    int64_t CountFrames();

    // Read position in the bytes, for the memory reader.
    std::vector<uint8_t> Bytes;
    size_t Position = 0;

private:
    // Decodes the next packet into m_pending; false at the end.
    bool DecodeMore();
    void Release();

    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_swr = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int32_t m_rate;
    bool m_ended = false;
    std::vector<float> m_pending; // converted samples not read yet
    size_t m_pendingRead = 0;
};
