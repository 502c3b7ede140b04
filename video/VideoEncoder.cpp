/*
 * Wraps FFmpeg to write a video to a file, or to memory when the path is empty. The constructor
 * picks the muxer and the encoders by the video kind, opens the output and writes the header.
 * WriteVideo and WriteAudio then feed frames, and Finish flushes the encoders and writes the
 * trailer. The screen's BGRA is converted to YUV 4:2:0, or copied as it is for the lossless kind.
 * Audio is queued as interleaved floats in a FIFO, cut to the encoder's frame size and converted
 * to its sample format. The destructor only releases, so an output never given Finish has no
 * trailer.
 */
#include "VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "MemorySeek.h"

namespace {

std::string AvError(int code)
{
    // Zero-filled, so the text is terminated whatever av_strerror writes.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void Check(int code, const std::string& what)
{
    // FFmpeg reports errors as negative codes; zero and positive results pass.
    if (code < 0)
        throw std::runtime_error(what + ": " + AvError(code));
}

const AVCodec* Encoder(const char* name)
{
    // Looked up by name, so a build lacking that particular library encoder fails here with a
    // readable message.
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw std::runtime_error(std::string("this FFmpeg has no ") + name + " encoder");
    return codec;
}

} // namespace

bool EncoderTakesSize(int32_t width, int32_t height)
{
    // As avcodec_open2 asks it, with the codec context's default pixel limit; the log
    // level is raised past any in use, so that only our own message is shown.
    return width > 0 && height > 0 &&
           av_image_check_size2(unsigned(width), unsigned(height), INT_MAX, AV_PIX_FMT_NONE,
                                AV_LOG_TRACE - AV_LOG_ERROR + 8, nullptr) >= 0;
}

TVideoEncoder::TVideoEncoder(const TEncoderSettings& settings) : m_settings(settings)
{
    // The codecs' own reports (settings, statistics) are not for our users.
    if (av_log_get_level() == AV_LOG_INFO)
        av_log_set_level(AV_LOG_ERROR);
    try {
        // Mp4 gives mp4, WebM gives webm, and any other kind gives matroska.
        const char* muxer = settings.Kind == TVideoKind::Mp4 ? "mp4" : settings.Kind == TVideoKind::WebM ? "webm" : "matroska";
        Check(avformat_alloc_output_context2(&m_format, nullptr, muxer, settings.Path.c_str()), "cannot set up " + std::string(muxer));
        m_packet = av_packet_alloc();
        if (!m_packet)
            throw std::bad_alloc();
        // Streams must exist before the header is written. Video is added first, so with both it
        // gets stream index 0.
        if (settings.Video)
            OpenVideo();
        if (settings.Audio)
            OpenAudio();
        const bool inMemory = settings.Path.empty();
        if (inMemory) {
            // Seekable, so that the MP4 muxer can go back to write its index.
            constexpr int BufferSize = 64 * 1024;
            auto* buffer = static_cast<uint8_t*>(av_malloc(BufferSize));
            // `this` is the opaque pointer handed back to WriteMemory and SeekMemory. The 1 marks
            // the context writable. If allocation fails, the buffer is freed below; once the
            // context exists, it owns the buffer.
            m_format->pb = buffer ? avio_alloc_context(buffer, BufferSize, 1, this, nullptr, WriteMemory, SeekMemory)
                                  : nullptr;
            if (!m_format->pb) {
                av_free(buffer);
                throw std::bad_alloc();
            }
        } else {
            Check(avio_open(&m_format->pb, settings.Path.c_str(), AVIO_FLAG_WRITE), "cannot write " + settings.Path);
        }
        // Set only once pb exists, so Release closes only an opened output.
        m_fileOpen = true;
        AVDictionary* options = nullptr;
        // Moving the index to the front reads the file back by its name.
        if (settings.Kind == TVideoKind::Mp4 && !inMemory)
            av_dict_set(&options, "movflags", "+faststart", 0); // playable while it downloads
        // The muxer takes the options it knows; the dictionary is freed either way before the
        // result is checked.
        const int rc = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        Check(rc, "cannot write the header of " + settings.Path);
        m_headerWritten = true;
    } catch (...) {
        Release();
        throw;
    }
}

TVideoEncoder::~TVideoEncoder() { Release(); }

int TVideoEncoder::WriteMemory(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<TVideoEncoder*>(opaque);
    // Writes at the current position and grows the vector only past its end, so data written after
    // a seek back overwrites. At position 100 in 120 bytes, writing 50 gives size 150 and position
    // 150.
    const size_t end = self->m_memoryAt + size_t(size);
    if (end > self->m_memory.size())
        self->m_memory.resize(end);
    std::memcpy(self->m_memory.data() + self->m_memoryAt, data, size_t(size));
    self->m_memoryAt = end;
    return size;
}

int64_t TVideoEncoder::SeekMemory(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<TVideoEncoder*>(opaque);
    const auto size = int64_t(self->m_memory.size());
    // AVSEEK_SIZE asks only for the total size and does not move the position.
    if (whence & AVSEEK_SIZE)
        return size;
    // The muxer may seek past the end, to write there.
    const int64_t target = MemorySeekTarget(offset, whence, int64_t(self->m_memoryAt), size);
    // Targets that MemorySeekTarget rejects come back negative and are reported as EINVAL.
    if (target < 0)
        return AVERROR(EINVAL);
    self->m_memoryAt = size_t(target);
    return target;
}

void TVideoEncoder::CloseOutput()
{
    if (!m_settings.Path.empty()) {
        avio_closep(&m_format->pb);
        return;
    }
    // Flushing first moves FFmpeg's buffered bytes into m_memory. The buffer is freed through
    // pb->buffer, because avio_context_free does not free it and FFmpeg may have replaced the
    // original.
    avio_flush(m_format->pb);
    av_freep(&m_format->pb->buffer);
    avio_context_free(&m_format->pb);
}

void TVideoEncoder::Release()
{
    // Finish clears m_fileOpen after closing, so a finished encoder's output is not closed twice.
    if (m_fileOpen)
        CloseOutput();
    m_fileOpen = false;
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    av_frame_free(&m_picture);
    av_frame_free(&m_sound);
    av_packet_free(&m_packet);
    av_packet_free(&m_repeat);
    sws_freeContext(m_sws);
    // sws_freeContext leaves the pointer as it was, so it is cleared here; the FIFO likewise.
    m_sws = nullptr;
    swr_free(&m_swr);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    // Also frees the streams, so m_videoStream and m_audioStream must not be used after this.
    avformat_free_context(m_format);
    m_format = nullptr;
}

void TVideoEncoder::OpenVideo()
{
    const TEncoderSettings& s = m_settings;
    const bool lossless = s.Kind == TVideoKind::Lossless;
    // Mp4 gives libx264, WebM gives libvpx-vp9, and any other kind gives ffv1.
    const AVCodec* codec = Encoder(s.Kind == TVideoKind::Mp4 ? "libx264" : s.Kind == TVideoKind::WebM ? "libvpx-vp9" : "ffv1");
    m_video = avcodec_alloc_context3(codec);
    if (!m_video)
        throw std::bad_alloc();
    m_video->width = s.Width;
    m_video->height = s.Height;
    // With a 1/Fps time base, a frame's pts is simply its index.
    m_video->time_base = AVRational{1, s.Fps};
    m_video->framerate = AVRational{s.Fps, 1};
    m_video->thread_count = 0; // as many as the machine has
    AVDictionary* options = nullptr;
    if (lossless) {
        // The screen's own bytes, B G R and an unused fourth: no conversion at all.
        m_video->pix_fmt = AV_PIX_FMT_BGR0;
        // Every frame a key frame: a held photo's frame is then written again as it is.
        m_video->gop_size = 1;
        // These are ffv1 private options passed to avcodec_open2.
        av_dict_set(&options, "level", "3", 0);
        av_dict_set(&options, "slices", "4", 0);
        av_dict_set(&options, "slicecrc", "1", 0);
    } else {
        m_video->pix_fmt = AV_PIX_FMT_YUV420P;
        m_video->colorspace = AVCOL_SPC_BT709;
        m_video->color_primaries = AVCOL_PRI_BT709;
        m_video->color_trc = AVCOL_TRC_BT709;
        m_video->color_range = AVCOL_RANGE_MPEG;
        // A key frame at least every 10 seconds of video.
        m_video->gop_size = s.Fps * 10;
        if (s.Kind == TVideoKind::Mp4) {
            av_dict_set(&options, "preset", "veryfast", 0);
            // A negative Quality means the default CRF: 20 for x264, 32 for VP9.
            av_dict_set(&options, "crf", std::to_string(s.Quality < 0 ? 20 : s.Quality).c_str(), 0);
        } else {
            av_dict_set(&options, "crf", std::to_string(s.Quality < 0 ? 32 : s.Quality).c_str(), 0);
            m_video->bit_rate = 0; // constant quality
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
        }
    }
    // The flag must be set before avcodec_open2 for containers that keep codec headers globally.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(m_video, codec, &options);
    av_dict_free(&options);
    Check(rc, std::string("cannot open the ") + codec->name + " encoder");

    m_videoStream = avformat_new_stream(m_format, nullptr);
    if (!m_videoStream)
        throw std::bad_alloc();
    // The muxer may change the stream's time base when writing the header, which is why Drain
    // rescales every packet.
    m_videoStream->time_base = m_video->time_base;
    m_videoStream->avg_frame_rate = m_video->framerate;
    Check(avcodec_parameters_from_context(m_videoStream->codecpar, m_video), "cannot describe the video stream");

    m_picture = av_frame_alloc();
    if (!m_picture)
        throw std::bad_alloc();
    m_picture->format = m_video->pix_fmt;
    m_picture->width = s.Width;
    m_picture->height = s.Height;
    // Allocated once and reused for every frame; WriteVideo makes it writable before each
    // overwrite.
    Check(av_frame_get_buffer(m_picture, 0), "no memory for a video frame");
    if (!lossless) {
        // Same size in and out: only the pixel format changes.
        m_sws = sws_getContext(s.Width, s.Height, AV_PIX_FMT_BGRA, s.Width, s.Height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!m_sws)
            throw std::runtime_error("cannot convert the screen to YUV");
        // Full-range RGB to studio-range BT.709, as the stream is tagged.
        sws_setColorspaceDetails(m_sws, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                                 0, 1 << 16, 1 << 16);
    }
}

void TVideoEncoder::OpenAudio()
{
    const TEncoderSettings& s = m_settings;
    const AVCodec* codec = Encoder(s.Kind == TVideoKind::Mp4 ? "aac" : s.Kind == TVideoKind::WebM ? "libopus" : "flac");
    m_audio = avcodec_alloc_context3(codec);
    if (!m_audio)
        throw std::bad_alloc();
    m_audio->sample_rate = s.SampleRate;
    m_audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    // The encoder's first listed sample format, or planar float when it lists none.
    m_audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    if (s.Kind == TVideoKind::Lossless)
        m_audio->sample_fmt = AV_SAMPLE_FMT_S16; // what the synthesizers and most files give
    else
        m_audio->bit_rate = s.AudioBitRate > 0 ? s.AudioBitRate : s.Kind == TVideoKind::Mp4 ? 160000 : 128000;
    m_audio->time_base = AVRational{1, s.SampleRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(m_audio, codec, nullptr), std::string("cannot open the ") + codec->name + " encoder");

    m_audioStream = avformat_new_stream(m_format, nullptr);
    if (!m_audioStream)
        throw std::bad_alloc();
    m_audioStream->time_base = m_audio->time_base;
    Check(avcodec_parameters_from_context(m_audioStream->codecpar, m_audio), "cannot describe the audio stream");

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Only the sample format changes, from interleaved float to the encoder's, at the same rate
    // and layout.
    Check(swr_alloc_set_opts2(&m_swr, &stereo, m_audio->sample_fmt, s.SampleRate, &stereo, AV_SAMPLE_FMT_FLT,
                              s.SampleRate, 0, nullptr),
          "cannot convert the music");
    Check(swr_init(m_swr), "cannot convert the music");
    // Starts with room for one second; av_audio_fifo_write grows it, and a short write means it
    // could not.
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 2, s.SampleRate);
    m_sound = av_frame_alloc();
    if (!m_fifo || !m_sound)
        throw std::bad_alloc();
}

std::string TVideoEncoder::VideoCodecName() const { return m_video ? m_video->codec->name : ""; }
std::string TVideoEncoder::AudioCodecName() const { return m_audio ? m_audio->codec->name : ""; }

void TVideoEncoder::WriteVideo(const TBitmap& screen, bool same, bool last)
{
    // For lossy kinds a repeated screen only advances pts, leaving a gap the previous frame fills.
    // The last frame is always encoded so the video lasts to its end.
    if (same && !last && m_settings.Kind != TVideoKind::Lossless) {
        // A held picture stays on the screen until the next frame's time: the frame
        // before it is encoded once and simply lasts longer.
        ++m_videoPts;
        return;
    }
    // Only lossless keeps m_repeat, the last packet in codec time. It is reused only when it
    // belongs to the frame just before.
    if (same && m_repeat && m_repeat->pts == m_videoPts - 1) {
        // An intra-only stream: the same picture is the same packet, at the next time.
        AVPacket* copy = av_packet_clone(m_repeat);
        if (!copy)
            throw std::bad_alloc();
        // Advancing the kept packet's pts lets the next identical frame match again.
        m_repeat->pts = m_repeat->dts = m_videoPts;
        copy->pts = copy->dts = m_videoPts++;
        av_packet_rescale_ts(copy, m_video->time_base, m_videoStream->time_base);
        copy->stream_index = m_videoStream->index;
        const int rc = av_interleaved_write_frame(m_format, copy);
        av_packet_free(&copy);
        Check(rc, "cannot write " + m_settings.Path);
        return;
    }
    // A repeat that cannot reuse a packet re-encodes m_picture, which still holds the last
    // converted screen, at the new pts.
    if (!same) {
        // The encoder may still hold a reference to the frame, so writing needs a private buffer.
        Check(av_frame_make_writable(m_picture), "no memory for a video frame");
        if (m_sws) {
            const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(screen.Pixels.data())};
            const int stride[1] = {screen.Width * 4};
            sws_scale(m_sws, src, stride, 0, screen.Height, m_picture->data, m_picture->linesize);
        } else {
            // Rows are copied one by one because the frame's linesize may exceed width × 4.
            for (int32_t y = 0; y < screen.Height; ++y)
                std::memcpy(m_picture->data[0] + size_t(y) * size_t(m_picture->linesize[0]), screen.Scanline(y),
                            size_t(screen.Width) * 4);
        }
    }
    m_picture->pts = m_videoPts++;
    Drain(m_video, m_videoStream, m_picture);
}

void TVideoEncoder::WriteAudio(const float* samples, int32_t frames)
{
    // With no audio stream the samples are dropped.
    if (!m_audio || frames <= 0)
        return;
    void* data[1] = {const_cast<float*>(samples)};
    if (av_audio_fifo_write(m_fifo, data, frames) < frames)
        throw std::bad_alloc();
    EncodeAudioFrames(false);
}

void TVideoEncoder::EncodeAudioFrames(bool flush)
{
    // A frame size of 0 means the encoder accepts any size; chunks of 4096 are used then.
    const int frameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 4096;
    std::vector<float> chunk(size_t(frameSize) * 2);
    // Only full frames go out until flush. With AAC's 1024, 2500 queued samples give two frames
    // and leave 452 for later or for the flush.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(m_fifo));
        void* data[1] = {chunk.data()};
        av_audio_fifo_read(m_fifo, data, n);
        // Unreferencing gives each frame a fresh buffer, since the encoder may still hold the
        // previous one.
        av_frame_unref(m_sound);
        m_sound->format = m_audio->sample_fmt;
        m_sound->sample_rate = m_audio->sample_rate;
        Check(av_channel_layout_copy(&m_sound->ch_layout, &m_audio->ch_layout), "cannot set up the sound");
        m_sound->nb_samples = n;
        Check(av_frame_get_buffer(m_sound, 0), "no memory for sound");
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(chunk.data())};
        Check(swr_convert(m_swr, m_sound->data, n, in, n), "cannot convert the music");
        // Audio pts counts samples, in the 1/SampleRate time base.
        m_sound->pts = m_audioPts;
        m_audioPts += n;
        Drain(m_audio, m_audioStream, m_sound);
    }
}

void TVideoEncoder::Drain(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
{
    // A null frame puts the encoder into draining, after which packets are received until EOF.
    Check(avcodec_send_frame(codec, frame), std::string("the ") + codec->codec->name + " encoder failed");
    while (true) {
        const int rc = avcodec_receive_packet(codec, m_packet);
        // EAGAIN means the encoder wants more input; EOF means it is fully drained.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        Check(rc, std::string("the ") + codec->codec->name + " encoder failed");
        // Cloned before rescaling, so m_repeat keeps codec-time pts that WriteVideo compares with
        // m_videoPts.
        if (codec == m_video && m_settings.Kind == TVideoKind::Lossless) {
            av_packet_free(&m_repeat);
            m_repeat = av_packet_clone(m_packet);
        }
        av_packet_rescale_ts(m_packet, codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // The interleaved write takes the packet's data and blanks it, so m_packet is ready for
        // the next receive.
        Check(av_interleaved_write_frame(m_format, m_packet), "cannot write " + m_settings.Path);
    }
}

void TVideoEncoder::Finish()
{
    // Audio's partial last frame goes out before each encoder is drained, and both before the
    // trailer.
    if (m_audio) {
        EncodeAudioFrames(true);
        Drain(m_audio, m_audioStream, nullptr);
    }
    if (m_video)
        Drain(m_video, m_videoStream, nullptr);
    Check(av_write_trailer(m_format), "cannot finish " + m_settings.Path);
    // Memory output is flushed and freed by CloseOutput; a file's close is checked because it can
    // fail to write.
    if (m_settings.Path.empty()) {
        CloseOutput();
    } else {
        Check(avio_closep(&m_format->pb), "cannot write " + m_settings.Path);
    }
    // Cleared so the destructor's Release does not close the output again.
    m_fileOpen = false;
}
