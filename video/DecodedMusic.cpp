/*
 * Decodes a music file held in memory into interleaved stereo float samples at a chosen rate.
 * FFmpeg reads the bytes through ReadBytes and SeekBytes, which move the object's public Position
 * within Bytes. The constructor opens the container, picks the best audio stream, opens its
 * decoder and sets up a resampler. DecodeMore then pulls packets, decodes frames and converts them
 * into m_pending, and Read and CountFrames drain that buffer. Release frees the FFmpeg objects and
 * is used both by the destructor and when the constructor fails midway.
 */
#include "DecodedMusic.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "MemorySeek.h"
#include "VideoError.h"

namespace {

// FFmpeg's read callback copies up to size bytes from Position and advances it. Once every byte is
// consumed it answers AVERROR_EOF instead of a zero-length read.
int ReadBytes(void* opaque, uint8_t* buf, int size)
{
    auto* music = static_cast<TDecodedMusic*>(opaque);
    const size_t left = music->Bytes.size() - music->Position;
    if (left == 0)
        return AVERROR_EOF;
    const size_t n = std::min(left, size_t(size));
    std::memcpy(buf, music->Bytes.data() + music->Position, n);
    music->Position += n;
    return int(n);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    auto* music = static_cast<TDecodedMusic*>(opaque);
    const auto size = int64_t(music->Bytes.size());
    // AVSEEK_SIZE asks only for the total size, and the position does not move. Targets past the
    // end are refused here because MemorySeekTarget leaves that check to the caller; a seek to
    // exactly the end is allowed.
    if (whence & AVSEEK_SIZE)
        return size;
    const int64_t target = MemorySeekTarget(offset, whence, int64_t(music->Position), size);
    if (target < 0 || target > size)
        return AVERROR(EINVAL);
    music->Position = size_t(target);
    return target;
}

} // namespace

TDecodedMusic::TDecodedMusic(std::vector<uint8_t> bytes, int32_t sampleRate) : Bytes(std::move(bytes)), m_rate(sampleRate)
{
    try {
        constexpr int BufferSize = 64 * 1024;
        // The I/O buffer comes from av_malloc because FFmpeg may free or replace it, which is also
        // why Release frees m_io->buffer and not this pointer. The context is read-only: the write
        // flag is 0 and there is no write callback.
        auto* buffer = static_cast<uint8_t*>(av_malloc(BufferSize));
        m_io = buffer ? avio_alloc_context(buffer, BufferSize, 0, this, ReadBytes, nullptr, SeekBytes) : nullptr;
        if (!m_io) {
            av_free(buffer);
            throw std::bad_alloc();
        }
        m_format = avformat_alloc_context();
        if (!m_format)
            throw std::bad_alloc();
        m_format->pb = m_io;
        // With the custom-I/O flag set, closing the input does not free m_io, so Release frees it
        // separately.
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) {
            m_format = nullptr; // freed by the failed open
            throw EVideoInputError("the music is in no format FFmpeg can read");
        }
        if (avformat_find_stream_info(m_format, nullptr) < 0)
            throw EVideoInputError("the music's streams cannot be read");
        const AVCodec* decoder = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (m_stream < 0 || !decoder)
            throw EVideoInputError("the music holds no audio FFmpeg can decode");
        m_codec = avcodec_alloc_context3(decoder);
        if (!m_codec || avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
            avcodec_open2(m_codec, decoder, nullptr) < 0)
            throw EVideoInputError(std::string("the music's ") + decoder->name + " decoder cannot be opened");
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // A decoder that gives no ordered channel layout gets the default layout for its channel
        // count, at least one, which the resampler needs as its input layout.
        if (m_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_codec->ch_layout.nb_channels == 0)
            av_channel_layout_default(&m_codec->ch_layout, std::max(1, m_codec->ch_layout.nb_channels));
        // The resampler turns any layout, sample format and rate into packed stereo float at
        // m_rate, so each output frame is two floats.
        if (swr_alloc_set_opts2(&m_swr, &stereo, AV_SAMPLE_FMT_FLT, m_rate, &m_codec->ch_layout,
                                m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_swr) < 0)
            throw EVideoInputError("the music's samples cannot be converted");
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_packet || !m_frame)
            throw std::bad_alloc();
    } catch (...) {
        Release();
        throw;
    }
}

TDecodedMusic::~TDecodedMusic() { Release(); }

void TDecodedMusic::Release()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_swr);
    avcodec_free_context(&m_codec);
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool TDecodedMusic::DecodeMore()
{
    while (true) {
        // Frames already decoded are taken first, and another packet is read only when the decoder
        // answers EAGAIN.
        const int got = avcodec_receive_frame(m_codec, m_frame);
        if (got == 0) {
            const int outMax = swr_get_out_samples(m_swr, m_frame->nb_samples);
            const size_t base = m_pending.size();
            m_pending.resize(base + size_t(std::max(outMax, 0)) * 2);
            uint8_t* out = reinterpret_cast<uint8_t*>(m_pending.data() + base);
            const int n = swr_convert(m_swr, &out, outMax, const_cast<const uint8_t**>(m_frame->extended_data),
                                      m_frame->nb_samples);
            // The buffer grows by the resampler's upper bound and is then cut to what was
            // produced. When the resampler only buffers a frame, n is 0 and the loop decodes on.
            m_pending.resize(base + size_t(std::max(n, 0)) * 2);
            av_frame_unref(m_frame);
            if (n > 0)
                return true;
            continue;
        }
        if (got == AVERROR_EOF) {
            // What the resampler still holds.
            const int outMax = swr_get_out_samples(m_swr, 0);
            if (outMax <= 0)
                return false;
            const size_t base = m_pending.size();
            m_pending.resize(base + size_t(outMax) * 2);
            uint8_t* out = reinterpret_cast<uint8_t*>(m_pending.data() + base);
            // With no input, swr_convert flushes the resampler; once nothing is left, DecodeMore
            // returns false.
            const int n = swr_convert(m_swr, &out, outMax, nullptr, 0);
            m_pending.resize(base + size_t(std::max(n, 0)) * 2);
            return n > 0;
        }
        if (got != AVERROR(EAGAIN))
            return false; // a damaged stream ends the music where it breaks
        if (m_ended)
            return false;
        const int read = av_read_frame(m_format, m_packet);
        // At the end of the file, a null packet puts the decoder into draining mode, so its
        // remaining frames come out before AVERROR_EOF.
        if (read < 0) {
            m_ended = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        // Packets of other streams are dropped.
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec, m_packet); // a broken packet is skipped
        av_packet_unref(m_packet);
    }
}

void TDecodedMusic::Read(float* out, int32_t frames)
{
    // Each frame is two floats, so 3 frames ask for 6 floats. When decoding ends, the rest of
    // `out` is filled with zeros, so the caller always gets `frames` frames.
    size_t want = size_t(frames) * 2;
    while (want > 0) {
        if (m_pendingRead == m_pending.size()) {
            m_pending.clear();
            m_pendingRead = 0;
            if (!DecodeMore()) {
                std::fill(out, out + want, 0.0f);
                return;
            }
        }
        const size_t n = std::min(want, m_pending.size() - m_pendingRead);
        std::memcpy(out, m_pending.data() + m_pendingRead, n * sizeof(float));
        m_pendingRead += n;
        out += n;
        want -= n;
    }
}

int64_t TDecodedMusic::CountFrames()
{
    // Counting starts with the converted frames not yet read, then decodes to the end, discarding
    // samples as it counts. The buffer is left empty, so later Read calls find nothing to decode
    // and return silence.
    int64_t frames = int64_t(m_pending.size() - m_pendingRead) / 2;
    m_pending.clear();
    m_pendingRead = 0;
    while (DecodeMore()) {
        frames += int64_t(m_pending.size()) / 2;
        m_pending.clear();
    }
    return frames;
}
