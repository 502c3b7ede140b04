/*
 * Decodes a media file with FFmpeg and gathers what a player would get from it. It records the
 * codec names, the frame size, the pixel format and the container's duration, and one timestamp
 * for each decoded video frame. With keepFrames it also keeps each frame as a bitmap, and it keeps
 * all audio as interleaved stereo float. Each packet goes to its stream's decoder, and a shared
 * lambda drains that decoder after every packet. A final flush with null packets drains the frames
 * the decoders still hold. Loudness then measures a span of that audio.
 */
#pragma once
// Reads a video file back with FFmpeg's decoders: what a player of the file gets.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <stdexcept>
#include <string>
#include <vector>

#include "Bitmap.h"

struct TDecodedVideo {
    std::string VideoCodec;
    std::string AudioCodec;
    std::string PixelFormat;
    int32_t Width = 0;
    int32_t Height = 0;
    double DurationSeconds = 0; // the container's
    double AudioSeconds = 0;    // decoded samples / rate
    int64_t VideoFrames = 0;
    std::vector<double> FrameTimes; // seconds, in decoding order's output order
    std::vector<TBitmap> Frames; // only with keepFrames, BGR0 as 0x00RRGGBB
    std::vector<float> Audio;    // stereo interleaved at AudioRate
    int32_t AudioRate = 0;
};

inline TDecodedVideo DecodeVideoFile(const std::string& path, bool keepFrames)
{
    TDecodedVideo out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    // Fills in stream parameters and duration where the headers lack them; its result is not
    // checked.
    avformat_find_stream_info(format, nullptr);
    // The duration is in AV_TIME_BASE units, so 2640000 becomes 2.64 s; an unknown or non-positive
    // duration stays 0.
    out.DurationSeconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    // Indexed by stream, so packet->stream_index picks the decoder directly.
    std::vector<AVCodecContext*> codecs(format->nb_streams, nullptr);
    SwrContext* swr = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder)
            throw std::runtime_error("no decoder for a stream");
        codecs[i] = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codecs[i], par);
        // Needed so best_effort_timestamp can be turned into seconds in receive.
        codecs[i]->pkt_timebase = format->streams[i]->time_base;
        if (avcodec_open2(codecs[i], decoder, nullptr) < 0)
            throw std::runtime_error("cannot open a decoder");
        // If a file has several streams of one kind, the last one's fields stand.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.VideoCodec = avcodec_get_name(par->codec_id);
            out.Width = par->width;
            out.Height = par->height;
            out.PixelFormat = av_get_pix_fmt_name(AVPixelFormat(par->format));
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.AudioCodec = avcodec_get_name(par->codec_id);
            out.AudioRate = par->sample_rate;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            // The output keeps the source rate and changes only the layout and sample format, so
            // AudioRate is the stream's own rate.
            swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, par->sample_rate, &codecs[i]->ch_layout,
                                codecs[i]->sample_fmt, par->sample_rate, 0, nullptr);
            swr_init(swr);
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&](AVCodecContext* codec) {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                ++out.VideoFrames;
                // For example, a timestamp of 512 at a time base of 1/12800 gives 0.04 s.
                out.FrameTimes.push_back(double(frame->best_effort_timestamp) * av_q2d(codec->pkt_timebase));
                if (keepFrames) {
                    // Frames are not converted, so only a decoder that outputs BGR0 can supply
                    // them.
                    if (frame->format != AV_PIX_FMT_BGR0)
                        throw std::runtime_error("keepFrames needs an RGB stream");
                    TBitmap b;
                    b.SetSize(frame->width, frame->height);
                    for (int y = 0; y < frame->height; ++y) {
                        const auto* row = reinterpret_cast<const uint32_t*>(frame->data[0] + y * frame->linesize[0]);
                        for (int x = 0; x < frame->width; ++x)
                            b.Scanline(y)[x] = row[x] & 0xFFFFFFu;
                    }
                    out.Frames.push_back(std::move(b));
                }
            } else {
                // Holds nb_samples + 32 stereo frames, which is exactly the output capacity passed
                // to swr_convert, with room for samples the resampler held back.
                std::vector<float> samples(size_t(frame->nb_samples) * 2 + 64);
                uint8_t* dst = reinterpret_cast<uint8_t*>(samples.data());
                const int n = swr_convert(swr, &dst, frame->nb_samples + 32,
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                // n counts frames, two floats each; an error (negative n) adds nothing.
                out.Audio.insert(out.Audio.end(), samples.begin(), samples.begin() + 2 * std::max(n, 0));
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        AVCodecContext* codec = codecs[size_t(packet->stream_index)];
        if (avcodec_send_packet(codec, packet) < 0)
            throw std::runtime_error("a packet does not decode");
        av_packet_unref(packet);
        receive(codec);
    }
    for (AVCodecContext* codec : codecs) {
        // A null packet puts the decoder into draining mode, so receive collects its delayed
        // frames.
        avcodec_send_packet(codec, nullptr);
        receive(codec);
    }
    if (out.AudioRate > 0)
        out.AudioSeconds = double(out.Audio.size() / 2) / out.AudioRate;
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    for (AVCodecContext* codec : codecs)
        avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

// Root mean square of the samples from `from` to `to` seconds.
inline double Loudness(const TDecodedVideo& v, double from, double to)
{
    // Indices count floats, so seconds × rate × 2; only the end index is clamped to the buffer.
    const auto a = size_t(from * v.AudioRate) * 2, b = std::min(v.Audio.size(), size_t(to * v.AudioRate) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(v.Audio[i]) * v.Audio[i];
    // An empty or inverted span, including one past the audio's end, gives 0.
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}
