// How long the music pauses when a MIDI piece ends and starts again: the gap between
// the end of the piece's last note and the restart, measured on what the disk audio
// driver wrote, in real time, with the UI thread's event loop carrying the end notice.
//
// The piece is four touching notes, the last one ending exactly at the end of the
// piece. Each restart is found by matching the opening of the first pass against the
// output; the gap is where it lies minus where a seamless loop would put it. The end
// notice is handled on the UI thread, so the gap also grows with what that thread is
// busy with when the piece ends: measured idle and under a transition-like load.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Inbox.h"
#include "MidiFile.h"
#include "uPlaySound.h"

namespace {

constexpr int kRate = 44100;
constexpr int kLoops = 10;
constexpr int kPieceMs = 600;

std::vector<float> ReadLeft(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> frame(2);
    std::vector<float> left;
    while (in.read(reinterpret_cast<char*>(frame.data()), 4))
        left.push_back(frame[0]);
    return left;
}

// The offset in [from, to) where `tmpl` matches `x` best (normalised correlation).
long BestMatch(const std::vector<float>& x, const std::vector<float>& tmpl, long from, long to)
{
    double tNorm = 0;
    for (float v : tmpl)
        tNorm += double(v) * v;
    long best = -1;
    double bestScore = -2;
    for (long t = std::max(0L, from); t < to && t + long(tmpl.size()) <= long(x.size()); ++t) {
        double dot = 0, xNorm = 0;
        for (size_t i = 0; i < tmpl.size(); ++i) {
            dot += double(x[size_t(t) + i]) * tmpl[i];
            xNorm += double(x[size_t(t) + i]) * x[size_t(t) + i];
        }
        const double score = xNorm > 0 ? dot / std::sqrt(xNorm * tNorm) : 0;
        if (score > bestScore) {
            bestScore = score;
            best = t;
        }
    }
    return best;
}

// Plays the piece through the disk driver for kLoops passes while the UI thread's event
// loop runs, busy for `busyMs` out of every 40 ms (0: idle); returns the gaps in ms.
std::vector<double> MeasureGaps(const QTemporaryDir& dir, const std::string& midi, int busyMs)
{
    const std::string raw = QDir(dir.path()).filePath(QString("out-%1.raw").arg(busyMs)).toStdString();
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1); // paced in real time by default
    {
        TPlaySound player(midi, CreateSdlMediaDevice(), nullptr);
        if (!player.DeviceOpen()) {
            std::fprintf(stderr, "music_loop_bench: cannot open the audio output\n");
            return {};
        }
        QEventLoop loop;
        QTimer busy;
        // Work on the UI thread such as a transition's frames: the end notice waits for it.
        QObject::connect(&busy, &QTimer::timeout, [busyMs] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
        if (busyMs > 0)
            busy.start(40);
        QTimer::singleShot(200, [&] { player.Play(); });
        QTimer::singleShot(200 + kLoops * kPieceMs + 400, &loop, &QEventLoop::quit);
        loop.exec();
        player.Stop();
    }

    const std::vector<float> x = ReadLeft(raw);
    long onset = 0;
    while (onset < long(x.size()) && std::fabs(x[size_t(onset)]) < 300)
        ++onset;
    const long pieceFrames = long(kPieceMs) * kRate / 1000;
    const long lead = kRate / 200; // 5 ms before the attack
    if (onset - lead < 0 || onset + 3 * pieceFrames > long(x.size())) {
        std::fprintf(stderr, "music_loop_bench: no music in the output\n");
        return {};
    }
    const std::vector<float> tmpl(x.begin() + (onset - lead), x.begin() + (onset + kRate / 10));
    std::vector<double> gaps;
    long prev = onset - lead;
    for (;;) {
        const long expected = prev + pieceFrames;
        const long found = BestMatch(x, tmpl, expected - kRate / 50, expected + kRate / 2);
        if (found < 0 || found + long(tmpl.size()) >= long(x.size()))
            break;
        gaps.push_back(double(found - expected) * 1000.0 / kRate);
        prev = found;
    }
    return gaps;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitInbox();

    TMidiWriter w(480);
    w.Tempo(0, 500000);
    w.Program(0, 0, 80); // square lead: a sharp attack to match against
    const uint8_t keys[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
        w.Note(uint32_t(i) * 144, 144, 0, keys[i], 110); // 150 ms each, touching
    const std::vector<uint8_t> piece = w.Build(4 * 144);
    const std::string midi = QDir(dir.path()).filePath("loop.mid").toStdString();
    std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));

    int rc = 0;
    for (int busyMs : {0, 15, 35}) {
        std::vector<double> gaps = MeasureGaps(dir, midi, busyMs);
        if (gaps.empty()) {
            std::fprintf(stderr, "music_loop_bench: no restart found\n");
            rc = 1;
            continue;
        }
        std::sort(gaps.begin(), gaps.end());
        std::printf("MIDI loop restart gap, UI thread busy %2d of every 40 ms, %zu restarts: median %.1f ms, "
                    "min %.1f ms, max %.1f ms (goal < 100 ms)\n",
                    busyMs, gaps.size(), gaps[gaps.size() / 2], gaps.front(), gaps.back());
    }
    ShutdownInbox();
    return rc;
}
