/*
 * Turns an album into a video file in two phases. The constructor checks the job's extension,
 * quality, frame rate and size, reads and test-decodes every photo, picks a default size from the
 * largest photo, loads the music bytes and builds the timeline; every problem there is an
 * EVideoInputError before any file exists. Run starts a painter thread that pushes frames through
 * a bounded queue, while the calling thread encodes each frame and feeds the audio up to that
 * frame's time, with a fade over the last second. The part-file takes the output's name only after
 * the encoder has finished.
 */
#include "VideoExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>

#include "AlbumFile.h"
#include "AlbumReader.h"
#include "AtomicFile.h"
#include "FileError.h"
#include "FileLimits.h"
#include "FitRect.h"
#include "FrameQueue.h"
#include "JpegDecoder.h"
#include "MusicSource.h"
#include "Random.h"
#include "RegularFile.h"
#include "ShowPainter.h"
#include "TimelinePainter.h"

namespace {

std::string Lower(std::string s)
{
    // The cast to uint8_t keeps bytes above 127 from reaching std::tolower as negative values,
    // which it does not accept.
    for (char& c : s)
        c = char(std::tolower(uint8_t(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TVideoKind VideoKindFor(const std::string& output, bool lossless)
{
    // The extension is compared case-insensitively, so "Show.MP4" is an Mp4; the lossless flag
    // must agree with .mkv in both directions.
    const std::string name = Lower(output);
    if (EndsWith(name, ".mkv")) {
        if (!lossless)
            throw EVideoInputError(".mkv is written losslessly: add --lossless, or name a .mp4 or .webm file");
        return TVideoKind::Lossless;
    }
    const bool mp4 = EndsWith(name, ".mp4");
    if (!mp4 && !EndsWith(name, ".webm"))
        throw EVideoInputError("cannot tell the kind of video from " + output + ": name a .mp4, .webm or .mkv file");
    if (lossless)
        throw EVideoInputError("--lossless writes a .mkv file, not " + output);
    return mp4 ? TVideoKind::Mp4 : TVideoKind::WebM;
}

void DefaultVideoSize(const std::vector<std::pair<int32_t, int32_t>>& photoSizes, int32_t& width, int32_t& height)
{
    int64_t bestArea = -1;
    int32_t w = 1920, h = 1080;
    // The strict comparison keeps the first of several photos with equal areas; an empty list
    // keeps 1920 x 1080.
    for (const auto& [pw, ph] : photoSizes)
        if (int64_t(pw) * ph > bestArea) {
            bestArea = int64_t(pw) * ph;
            w = pw;
            h = ph;
        }
    if (w > 1920 || h > 1080) {
        const TRect fit = FitRect(w, h, 1920, 1080);
        w = fit.Width();
        h = fit.Height();
    }
    // Clearing the low bit makes each side even, e.g. 1365 x 1023 becomes 1364 x 1022; the floor
    // of 2 covers a photo one pixel wide or high.
    width = std::max(2, w & ~1);
    height = std::max(2, h & ~1);
}

TAlbumContents ReadVideoAlbum(const TAlbumFile& file, std::vector<std::pair<int32_t, int32_t>>& sizes)
{
    TAlbumContents album;
    try {
        album = ReadAlbum(file);
    } catch (const std::exception& e) {
        throw EVideoInputError(e.what());
    }
    if (!album.Opened)
        throw EVideoInputError(file.FileName() + " holds no album");
    if (album.Header.PhotoCount == 0)
        throw EVideoInputError(file.FileName() + " holds no photos");

    // Every photo must decode, before anything is written; a reduced decode reads all
    // of a photo's data at an eighth of the cost.
    for (size_t i = 0; i < album.Photos.size(); ++i) {
        const TPhotoEntry& entry = album.Photos[i];
        if (entry.Size == 0)
            continue; // the player keeps the photo before it on the screen
        try {
            const std::vector<uint8_t> data = file.ReadExact(entry.Offset, entry.Size, "a photo's data");
            // The full size comes from the header; the decode at scale 8 goes into a bitmap that
            // is thrown away, done only to prove the data decodes.
            const TJpegSize size = ReadJpegSize(data.data(), data.size(), 1);
            TBitmap small;
            DecodeJpeg(data.data(), data.size(), small, 8);
            sizes.emplace_back(size.Width, size.Height);
        } catch (const std::exception& e) {
            char page[32];
            // The index is padded to three digits, so photo 7 is named page-007.jpg.
            std::snprintf(page, sizeof page, "page-%03zu.jpg", i);
            throw EVideoInputError("photo " + std::to_string(i) + " (" + page + ") cannot be decoded: " + e.what());
        }
    }
    return album;
}

TVideoExport::TVideoExport(TVideoJob job) : m_job(std::move(job))
{
    m_kind = VideoKindFor(m_job.Output, m_job.Lossless);
    // A negative quality means the codec's default and skips these checks.
    if (m_job.Quality >= 0) {
        if (m_kind == TVideoKind::Lossless)
            throw EVideoInputError("--quality does not apply to a lossless video");
        // CRF ceilings: 51 for H.264 (Mp4), 63 for VP9 (WebM).
        const int32_t most = m_kind == TVideoKind::Mp4 ? 51 : 63;
        if (m_job.Quality > most)
            throw EVideoInputError("the quality (CRF) of this kind of video goes from 0 to " + std::to_string(most));
    }
    if (m_job.Fps < 1 || m_job.Fps > 120)
        throw EVideoInputError("the frame rate must be 1 to 120 frames per second");
    // 0 x 0 asks for the default size; a single zero side fails the lower bound of 2.
    if ((m_job.Width != 0 || m_job.Height != 0) &&
        (m_job.Width < 2 || m_job.Height < 2 || m_job.Width > 16384 || m_job.Height > 16384))
        throw EVideoInputError("the size must be 2x2 to 16384x16384");
    // The default size 0 x 0 passes here, since 0 % 2 is 0.
    if (m_job.Width % 2 != 0 || m_job.Height % 2 != 0)
        throw EVideoInputError("the size " + std::to_string(m_job.Width) + "x" + std::to_string(m_job.Height) +
                               " has an odd side: video codecs need even widths and heights");
    if (m_job.Width != 0 && !EncoderTakesSize(m_job.Width, m_job.Height))
        throw EVideoInputError("the size " + std::to_string(m_job.Width) + "x" + std::to_string(m_job.Height) +
                               " is larger than the video encoders take: (width + 128) x (height + 128) must stay "
                               "below 268435456, which allows 16254x16254 for a square video");

    std::unique_ptr<TAlbumFile> file;
    try {
        file = std::make_unique<TAlbumFile>(m_job.Album);
    } catch (const std::exception& e) {
        throw EVideoInputError(e.what());
    }
    std::vector<std::pair<int32_t, int32_t>> sizes;
    // sizes gets one entry per photo with data, in album order.
    const TAlbumContents album = ReadVideoAlbum(*file, sizes);
    if (m_job.Width == 0)
        DefaultVideoSize(sizes, m_job.Width, m_job.Height);

    if (!m_job.Music.empty()) {
        try {
            m_musicBytes = ReadWholeFile(m_job.Music, "the music file", MaxMusicBytes);
        } catch (const EFileError& e) {
            throw EVideoInputError(e.what());
        }
        m_musicName = m_job.Music;
        if (m_musicBytes.empty())
            throw EVideoInputError("the music file " + m_job.Music + " is empty");
    } else if (album.Header.MusicSize > 0) {
        try {
            m_musicBytes = file->ReadExact(album.Header.MusicOffset, album.Header.MusicSize, "the music");
        } catch (const std::exception& e) {
            throw EVideoInputError(e.what());
        }
        // strnlen reads at most the 10 bytes of MusicExt, so an extension that fills them without
        // a terminator still ends there.
        m_musicName = "music" + std::string(album.Header.MusicExt, strnlen(album.Header.MusicExt, 10));
    }
    if (!m_musicBytes.empty())
        OpenMusic(m_musicBytes, m_musicName, VideoSampleRate); // throws for music it cannot read

    if (!m_job.Seed) {
        TRandom clock;
        clock.Randomize();
        // The drawn seed is stored in the job, so Job() reports the seed the timeline was built
        // with.
        m_job.Seed = clock.Seed();
    }
    m_timeline = BuildTimeline(album.Header, album.Header.PhotoCount, m_job.Width, m_job.Height, m_job.Fps, *m_job.Seed,
                               album.Show ? &*album.Show : nullptr);
}

TVideoExport::~TVideoExport() = default;

bool TVideoExport::Run(const std::function<void(const TVideoProgress&)>& progress, const std::atomic<bool>& cancel)
{
    // What an export killed before left there goes first. The encoder writes the
    // part-file by its name; it takes the output's name at the end.
    RemoveDeadPartFiles(FolderOf(m_job.Output));
    TAtomicFile part(m_job.Output, 0666);
    std::unique_ptr<TMusicSource> music;
    if (!m_musicBytes.empty())
        music = OpenMusic(m_musicBytes, m_musicName, VideoSampleRate);

    TEncoderSettings settings;
    // The encoder writes under the part-file's name; the output's own name appears only at Commit.
    settings.Path = part.PartPath();
    settings.Kind = m_kind;
    settings.Width = m_job.Width;
    settings.Height = m_job.Height;
    settings.Fps = m_job.Fps;
    settings.Quality = m_job.Quality;
    settings.Audio = music != nullptr;
    settings.SampleRate = VideoSampleRate;
    TVideoEncoder encoder(settings);

    // The drawing thread: the painter lives there, the encoder takes copies of its screen.
    TFrameQueue queue(4);
    const TTimeline& timeline = m_timeline;
    const std::string albumPath = m_job.Album;
    // The album path is copied into the lambda; the painter opens the album itself on its own
    // thread.
    std::thread painter([&queue, &timeline, albumPath] {
        try {
            if (timeline.Moves) {
                // Photos that move change the screen in every frame: each is drawn at
                // its own instant, transitions keeping their own frames.
                TShowPainter painter(albumPath, timeline);
                // For moving photos every frame is a full drawing at k x 1000 / Fps ms, and Same
                // stays false.
                for (int64_t k = 0; k < timeline.FrameCount; ++k) {
                    TFrameQueue::TFrame frame;
                    painter.DrawAt(double(k) * 1000 / timeline.Fps, frame.Screen);
                    if (!queue.Push(std::move(frame)))
                        break;
                }
                queue.End();
                return;
            }
            TTimelinePainter painter(albumPath, timeline);
            for (int64_t k = 0; k < timeline.FrameCount; ++k) {
                TFrameQueue::TFrame frame;
                // Frame 0 is never Same, so the encoder always has a first picture before any
                // repeat.
                frame.Same = !painter.DrawUpTo(k) && k > 0;
                if (!frame.Same)
                    frame.Screen = painter.Screen();
                if (!queue.Push(std::move(frame)))
                    break;
            }
            queue.End();
        } catch (...) {
            queue.End(std::current_exception());
        }
    });
    // The destructor runs on every exit, including cancel and exceptions: Close makes a blocked
    // Push return false so the painter leaves its loop, then join waits for it. Declared after the
    // queue and thread, it is destroyed before them.
    struct TJoin {
        std::thread& thread;
        TFrameQueue& queue;
        ~TJoin()
        {
            queue.Close();
            thread.join();
        }
    } join{painter, queue};

    // E.g. a 12,500 ms show gives 600,000 samples; the fade spans 48,000 samples, or the whole
    // track when it is shorter than a second.
    const int64_t totalSamples = timeline.DurationMs * VideoSampleRate / 1000;
    const int64_t fadeSamples = std::min<int64_t>(VideoSampleRate, totalSamples);
    int64_t samplesDone = 0;
    std::vector<float> sound;
    // Writes the music from samplesDone up to target, so each call only adds the new stretch.
    auto writeSoundUpTo = [&](int64_t target) {
        if (!music || target <= samplesDone)
            return;
        const auto n = int32_t(target - samplesDone);
        sound.resize(size_t(n) * 2);
        music->Read(sound.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            // Faded out over the last second.
            const int64_t left = totalSamples - (samplesDone + i);
            if (left < fadeSamples) {
                // The gain falls linearly from 1 toward 1/fadeSamples at the final sample.
                const float gain = float(left) / float(fadeSamples);
                sound[2 * size_t(i)] *= gain;
                sound[2 * size_t(i) + 1] *= gain;
            }
        }
        encoder.WriteAudio(sound.data(), n);
        samplesDone = target;
    };

    TVideoProgress report;
    report.FrameCount = timeline.FrameCount;
    TFrameQueue::TFrame frame;
    TBitmap last;
    while (queue.Pop(frame)) {
        if (cancel.load())
            return false;
        // last keeps the most recent drawn screen, so a Same frame hands the encoder that screen
        // again.
        if (!frame.Same)
            last = std::move(frame.Screen);
        // The last flag lets the encoder end a variable-rate video exactly at its final frame.
        encoder.WriteVideo(last, frame.Same, report.Frame + 1 == timeline.FrameCount);
        ++report.Frame;
        // Audio follows the frames written: after frame 25 at 25 fps the target is 48,000 samples,
        // capped at the total.
        writeSoundUpTo(std::min(totalSamples, report.Frame * VideoSampleRate / m_job.Fps));
        if (progress)
            progress(report);
    }
    // A painter exception is rethrown before the cancel check, so a failure is reported even if a
    // cancel came at the same moment.
    if (std::exception_ptr error = queue.Error())
        std::rethrow_exception(error);
    if (cancel.load())
        return false;
    // The queue ended without an error but short of the timeline, so no complete video exists.
    if (report.Frame != timeline.FrameCount)
        throw std::runtime_error("the drawing stopped before the end");
    // Tops the track up to the full duration, in case the frames' time falls short of DurationMs.
    writeSoundUpTo(totalSamples);
    encoder.Finish();
    // The rename happens only here, after Finish has written the trailer.
    part.Commit(false);
    return true;
}
