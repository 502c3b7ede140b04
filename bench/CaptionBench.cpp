// What a caption adds to a photo's screen picture at 1920 x 1080: the layout, the glyphs,
// the outline and the paint, for a short line and for five lines of mixed scripts, at
// the default size and a large one. Prints the medians (ms of CPU time).
// Usage: caption_bench [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "CaptionPainter.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    TBitmap screen;
    screen.SetSize(1920, 1080);
    const std::string longText = "Grandma's garden in June, the roses she planted the year we moved in; "
                                 "Καλημέρα από την Αθήνα — Привет из Москвы — مرحبا بالعالم — שלום עולם, "
                                 "and a very long word: Donaudampfschifffahrtsgesellschaftskapitänsmütze.";
    const struct {
        const char* what;
        std::string text;
        uint16_t permille;
    } cases[] = {
        {"one line, 5 %", "Grandma's garden, 1987", 50},
        {"one line, 12 %", "Grandma's garden, 1987", 120},
        {"five lines, 5 %", longText, 50},
        {"five lines, 12 %", longText, 120},
    };
    for (const auto& c : cases) {
        TCaption caption;
        caption.Text = c.text;
        caption.SizePermille = c.permille;
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            const double t0 = ProcessCpuMs();
            PaintCaption(screen, caption);
            ms.push_back(ProcessCpuMs() - t0);
        }
        std::printf("%-18s %7.2f ms\n", c.what, Median(ms));
    }
    return 0;
}
