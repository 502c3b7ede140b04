/*
 * Exports an album's slide show as a video file through TVideoExport. RunVideo turns the options
 * into a TVideoJob and checks that the album exists and that OUT is neither the album nor the
 * music. It then builds the exporter and maps its input errors to EToolError, so they exit with
 * status 2. After printing the plan, it makes SIGINT, SIGTERM and SIGHUP set g_cancel and runs the
 * export. A callback draws TProgressBar on stderr as frames finish. A cancelled run returns 130; a
 * finished one prints its wall time and its speed against real time.
 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "Commands.h"
#include "FileError.h"
#include "InterruptCleanup.h"
#include "OutputCheck.h"
#include "ToolSupport.h"
#include "TransitionSupport.h"
#include "VideoExport.h"

namespace {

// The signal handler sets this flag and video->Run reads it. It is the only state the two share.
std::atomic<bool> g_cancel{false};

// It has C linkage for use as a signal handler and does nothing but store the flag.
extern "C" void CancelOnSignal(int) { g_cancel.store(true); }

// The final return covers any value outside the three listed kinds.
const char* KindName(TVideoKind kind)
{
    switch (kind) {
    case TVideoKind::Mp4: return "H.264 + AAC";
    case TVideoKind::WebM: return "VP9 + Opus";
    case TVideoKind::Lossless: return "FFV1 RGB + FLAC, lossless";
    }
    return "";
}

// The time is rounded to the nearest second and written as minutes:seconds, with no hours. For
// example, 125.6 gives "2:06" and 3725 gives "62:05".
std::string Clock(double seconds)
{
    const auto s = int64_t(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return text;
}

// One line on a terminal, rewritten in place: a bar, frames done, speed and time left.
class TProgressBar {
public:
    // Drawing happens only when stderr is a terminal, so redirected output gets no carriage-return
    // lines.
    TProgressBar() : m_tty(::isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now()) {}

    void Show(const TVideoProgress& p)
    {
        if (!m_tty)
            return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        // A few times a second is enough for the eye.
        if (p.Frame != p.FrameCount && elapsed - m_shown < 0.2)
            return;
        m_shown = elapsed;
        const double fps = elapsed > 0 ? double(p.Frame) / elapsed : 0;
        const int width = 30;
        // For example, 50 of 200 frames fills 50*30/200 = 7 of the 30 cells. A FrameCount of 0
        // shows a full bar.
        const int filled = p.FrameCount > 0 ? int(p.Frame * width / p.FrameCount) : width;
        std::string bar(size_t(filled), '#');
        bar.resize(width, '.');
        // The time left is the remaining frames divided by the measured rate. It shows "?" until a
        // rate exists.
        const std::string eta = fps > 0 ? Clock(double(p.FrameCount - p.Frame) / fps) : "?";
        // \r returns to the start of the line, and the trailing spaces blank out leftovers from a
        // longer earlier line.
        std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  ETA %s   ", bar.c_str(),
                     static_cast<long long>(p.Frame), static_cast<long long>(p.FrameCount), fps, eta.c_str());
        std::fflush(stderr);
        m_drawn = true;
    }
    // The bar's line is ended only if something was drawn, so later messages start on a fresh
    // line.
    void Done()
    {
        if (m_drawn)
            std::fprintf(stderr, "\n");
    }
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    bool m_tty;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    // Starting at -1 puts the first call at least one second past m_shown, so the first progress
    // report is always drawn.
    double m_shown = -1;
};

int RunVideo(const std::vector<std::string>& args)
{
    const TParsedArgs a =
        ParseArgs(args, {"--size", "--fps", "--seed", "--quality", "--music"}, {"--lossless", "--force"});
    if (a.positional.size() != 2)
        throw EToolError("give the album and the output video: ALBUM OUT.mp4|OUT.webm|OUT.mkv");
    TVideoJob job;
    job.Album = a.positional[0];
    job.Output = a.positional[1];
    if (a.Has("--size")) {
        ParseSize(a.Get("--size"), job.Width, job.Height);
        // The size must be even on both sides and at least 2. For example, 1921x1080 is refused.
        if (job.Width < 2 || job.Height < 2 || job.Width % 2 || job.Height % 2)
            throw EToolError("--size " + a.Get("--size") + ": video needs even widths and heights of at least 2");
    }
    if (a.Has("--fps"))
        job.Fps = int32_t(ParseInteger(a.Get("--fps"), 1, 120, "--fps"));
    if (a.Has("--seed"))
        job.Seed = uint32_t(ParseInteger(a.Get("--seed"), 0, 0xFFFFFFFFll, "--seed"));
    if (a.Has("--quality"))
        job.Quality = int32_t(ParseInteger(a.Get("--quality"), 0, 63, "--quality"));
    job.Lossless = a.Has("--lossless");
    job.Music = a.Get("--music");
    struct stat st{};
    // A missing album fails here with status 2, before the output is checked or anything is built.
    if (::stat(job.Album.c_str(), &st) != 0)
        throw EToolError("no album " + job.Album);
    std::vector<TCommandInput> inputs = {{job.Album, "album"}};
    if (!job.Music.empty())
        inputs.push_back({job.Music, "music file"});
    // The album is always passed as an input and the music file only when given, so OUT can be
    // neither of them.
    CheckOutput(job.Output, inputs, VideoOutput, a.Has("--force"));

    std::unique_ptr<TVideoExport> video;
    try {
        // Errors the exporter reports about its inputs while it is being built become EToolError,
        // giving status 2 before any writing.
        video = std::make_unique<TVideoExport>(job);
    } catch (const EVideoInputError& e) {
        throw EToolError(e.what());
    }
    const TTimeline& t = video->Timeline();
    // The plan and the seed are printed before the run starts, so a cancelled or failed run still
    // shows which seed was used.
    std::cout << job.Output << ": " << t.Width << "x" << t.Height << " at " << t.Fps << " fps, " << t.FrameCount
              << " frames (" << Clock(double(t.DurationMs) / 1000) << "), " << KindName(video->Kind())
              << (video->HasMusic() ? "" : ", no music") << "; seed " << video->Seed() << std::endl;

    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        CatchUnlessIgnored(sig, CancelOnSignal);
    TProgressBar bar;
    bool done = false;
    try {
        // Run returns false when g_cancel stopped it.
        done = video->Run([&bar](const TVideoProgress& p) { bar.Show(p); }, g_cancel);
    } catch (const EFileError& e) {
        bar.Done();
        // An output folder found unwritable once the plan is out fails the run (status 1).
        throw std::runtime_error(e.what());
    } catch (...) {
        // Ending the bar line first keeps the error message off the progress line.
        bar.Done();
        throw;
    }
    bar.Done();
    if (!done) {
        std::cerr << "quillane-album video: cancelled; no video written\n";
        // 130 is the shell's usual status for a run stopped by SIGINT (128 + 2).
        return 130;
    }
    const double seconds = bar.Seconds();
    char speed[32];
    // The speed is video seconds over wall seconds. For example, a 60 s video written in 20 s
    // prints "3.0".
    std::snprintf(speed, sizeof speed, "%.1f", seconds > 0 ? double(t.DurationMs) / 1000 / seconds : 0.0);
    std::cout << job.Output << ": written in " << Clock(seconds) << " (" << speed << "x real time)\n";
    return 0;
}

} // namespace

// This entry registers the video subcommand with its summary, usage text and Run function.
const TCommand VideoCommand = {
    "video", "export the slide show as a video with its music",
    "Usage: quillane-album video ALBUM OUT [--size WxH] [--fps N] [--seed N] [--lossless]\n"
    "                            [--quality CRF] [--music FILE] [--force]\n"
    "\n"
    "Writes the album's slide show as the player shows it, frame for frame, with its\n"
    "music: photo 0, then every photo in the album's photo order with the album's\n"
    "transitions in their order, each photo held for the album's interval. The kind of\n"
    "file follows OUT's extension: .mp4 (H.264 + AAC, plays everywhere), .webm (VP9 +\n"
    "Opus), or .mkv with --lossless (FFV1 RGB + FLAC: every frame exactly the player's).\n"
    "\n"
    "  --size WxH     video size, even sides (default: the largest photo, up to 1920x1080)\n"
    "  --fps N        frames per second, 1 to 120 (default 25: one frame per transition frame)\n"
    "  --seed N       seed of the random orders and transitions (default: from the clock;\n"
    "                 the seed used is printed, so a video can be made again)\n"
    "  --quality CRF  the encoder's constant quality, lower is better (default 20 for\n"
    "                 H.264, 32 for VP9)\n"
    "  --music FILE   this music instead of the album's (MIDI, WAV, MP3, OGG, FLAC; a\n"
    "                 regular file of at most 2 GiB)\n"
    "  --force        replace OUT even when it is not a video\n"
    "\n"
    "MIDI music starts again whenever it ends, other music plays once; the sound fades\n"
    "out over the last second. Ctrl+C stops and leaves no output; part-files left in\n"
    "OUT's folder by a writer that was killed are removed. Input errors (no album, an\n"
    "unknown extension, an odd size, a photo that cannot be decoded, music that cannot\n"
    "be read, an OUT that is the album or the music, or an existing OUT that is not a\n"
    "video without --force) exit with status 2 before anything is written.\n",
    RunVideo,
};
