// The control panel's costs, as medians:
//  - one thumbnail: decoding a photo at full size and letting the cell shrink it,
//    against decoding it straight to the cell's size (reduced-scale libjpeg);
//  - painting the visible grid, and scrolling it, with 100 and with 10,000 cells;
//  - memory per cell with 10,000 cells, and the cost of appending one.
//   panel_bench [repeats]
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <vector>

#include "JpegDecoder.h"
#include "NormalThumbList.h"
#include "PanelHost.h"
#include "TestJpeg.h"
#include "Thumbnail.h"

namespace {

// Times each of `repeats` runs of `run` in milliseconds, sorts the times and returns the one at
// index size / 2, which is the upper middle for an even count. Callers always pass at least 1.
double MedianMs(int repeats, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Smooth shading, a little texture and a little grain: compresses and decodes like a
// camera photo rather than like noise or a flat fill.
TBitmap CameraLike(int w, int h, int grainBits = 2)
{
    TBitmap b;
    b.SetSize(w, h);
    // The seed is fixed at 7, so every call with the same size and grainBits gives the same
    // picture, and each photo size is encoded from identical content in every run.
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the top grainBits bits of the generator and centres them on zero. With
            // grainBits 2, seed >> 30 is 0..3, so the grain is -2..1; with 4 it is -8..7.
            const int grain = int(seed >> (32 - grainBits)) - (1 << (grainBits - 1));
            const double fx = double(x) / w, fy = double(y) / h;
            const int r = std::clamp(int(120 + 90 * fx + 25 * std::sin(x * 0.05) + grain), 0, 255);
            const int g = std::clamp(int(90 + 110 * fy + 20 * std::sin((x + y) * 0.03) + grain), 0, 255);
            const int bl = std::clamp(int(160 - 80 * fx * fy + 30 * std::cos(y * 0.04) + grain), 0, 255);
            row[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(bl);
        }
    }
    return b;
}

// Heap bytes in use: what the cells really hold, whatever the allocator keeps cached.
long HeapInUse() { return long(mallinfo2().uordblks + mallinfo2().hblkhd); }

// Builds a shown 450 x 215 list with 100 x 100 cells and no frame. The caller owns it and deletes
// it.
TThumbList* MakeList()
{
    auto* list = new TThumbList;
    list->setFrameShape(QFrame::NoFrame);
    list->resize(450, 215);
    list->SetThumbWidth(100);
    list->SetThumbHeight(100);
    list->SetSeg(4);
    list->SetColor(clWhite);
    list->SetFocusColor(clNavy);
    list->show();
    return list;
}

void ThumbnailCosts(int repeats)
{
    std::printf("One thumbnail (median ms): decode, and the cell's copy on the UI thread\n");
    std::printf("%-34s %12s %12s %12s %12s\n", "photo", "full decode", "cell shrink", "to cell size", "cell copy");
    struct Photo {
        const char* name;
        int w, h;
        bool progressive;
        int grainBits;
    };
    const Photo photos[] = {{"2560 x 1600 baseline q90", 2560, 1600, false, 2},
                            {"4000 x 3000 baseline q90", 4000, 3000, false, 2},
                            {"4000 x 3000 baseline q90, grainy", 4000, 3000, false, 4},
                            {"4000 x 3000 progressive q90", 4000, 3000, true, 2}};
    TThumbList* list = MakeList();
    // One cell is reused for every photo, and each SetPicture replaces what it held before.
    TThumb& cell = list->AddThumb();
    for (const Photo& p : photos) {
        const std::vector<uint8_t> jpeg = testjpeg::Encode(CameraLike(p.w, p.h, p.grainBits), testjpeg::TKind::Rgb, 90, p.progressive);
        TBitmap full, small;
        const double decodeFull = MedianMs(repeats, [&] { DecodeJpeg(jpeg.data(), jpeg.size(), full); });
        const double shrinkInCell = MedianMs(repeats, [&] { cell.SetPicture(&full); });
        const double decodeSmall = MedianMs(repeats, [&] {
            DecodeThumbnail(jpeg.data(), jpeg.size(), small, PanelThumbnailBox, PanelThumbnailBox);
        });
        // The copy of a cell-sized picture is short, so it is timed over ten times as many runs as
        // the others.
        const double copyInCell = MedianMs(repeats * 10, [&] { cell.SetPicture(&small); });
        // The ratio is the full path over the reduced one. For example, 100 ms decode + 20 ms
        // shrink against 10 ms + 2 ms prints 10.0x.
        std::printf("%-34s %12.2f %12.2f %12.2f %12.3f   (%.1fx less in all)\n", p.name, decodeFull, shrinkInCell,
                    decodeSmall, copyInCell, (decodeFull + shrinkInCell) / (decodeSmall + copyInCell));
    }
    delete list;
}

void GridCosts(int repeats)
{
    std::printf("\nThe grid (450 x 215, cells 100 x 100, 89 x 67 pictures), median ms\n");
    std::printf("%8s %14s %14s %14s %14s %14s %16s\n", "cells", "paint top", "paint middle", "paint end",
                "scroll+paint", "append one", "bytes per cell");
    // A single 89 x 67 picture is given to every cell, so all cells share the same content.
    const TBitmap picture = CameraLike(89, 67);
    for (int count : {100, 10000}) {
        // The reading is taken before the list exists, so bytes per cell spread the list's own
        // cost over all cells. A rise of 50,000,000 bytes over 10,000 cells gives 5000.
        const long before = HeapInUse();
        TThumbList* list = MakeList();
        std::vector<double> appends;
        for (int i = 0; i < count; ++i) {
            // Each append is timed together with its picture and caption. The sorted times give
            // the median at size / 2.
            const auto t0 = std::chrono::steady_clock::now();
            TThumb& cell = list->AddThumb();
            cell.SetPicture(&picture);
            cell.SetCaption(QStringLiteral("Page %1").arg(i));
            appends.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        // Handles the events queued by the appends before the scroll bar's maximum is read and
        // painting is timed.
        QCoreApplication::processEvents();
        std::sort(appends.begin(), appends.end());
        const long perCell = (HeapInUse() - before) / count;
        QImage target(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QScrollBar* bar = list->verticalScrollBar();
        // Moves the scroll bar first, then takes the median time of rendering only the viewport
        // into the offscreen image.
        auto paintAt = [&](int position) {
            bar->setValue(position);
            return MedianMs(repeats, [&] { list->viewport()->render(&target); });
        };
        const double top = paintAt(0), middle = paintAt(bar->maximum() / 2), end = paintAt(bar->maximum());
        bar->setValue(0);
        int step = 0;
        const double scroll = MedianMs(repeats, [&] {
            // Each run moves 100 further and wraps at maximum + 1. With a maximum of 250 the
            // positions go 100, 200, 0, 100, and so on.
            bar->setValue((++step * 100) % (bar->maximum() + 1));
            list->viewport()->render(&target);
        });
        std::printf("%8d %14.3f %14.3f %14.3f %14.3f %14.4f %16ld\n", count, top, middle, end, scroll,
                    appends[appends.size() / 2], perCell);
        // Only the 10,000-cell list reports one cell's bitmap size and how many cells its last
        // paint drew.
        if (count == 10000)
            std::printf("(a cell's own bitmap: %lld bytes; cells painted per frame: %d)\n",
                        (long long)list->Thumb(0).Bitmap().sizeInBytes(), list->LastPaintedCount());
        delete list;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already chosen, so the bench runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // With the default of 15, each thumbnail cost is the median of 5 runs and each grid cost the
    // median of 150 runs.
    ThumbnailCosts(std::max(3, repeats / 3));
    GridCosts(repeats * 10);
    return 0;
}
