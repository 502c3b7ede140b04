// Captions: the band they change, how they read on light and dark pictures, how their
// text breaks into lines, and that text is drawn as the characters it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "CaptionFont.h"
#include "CaptionLayout.h"
#include "CaptionPainter.h"
#include "TestJpeg.h"

namespace {

TBitmap Noise(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    uint32_t s = 12345;
    for (uint32_t& p : b.Pixels) {
        s = s * 1664525u + 1013904223u;
        p = 0xFF000000u | (s >> 8);
    }
    return b;
}

TCaption Caption(std::string text, TCaptionPlace place = TCaptionPlace::Bottom, uint16_t permille = 50)
{
    TCaption c;
    c.Text = std::move(text);
    c.Place = place;
    c.SizePermille = permille;
    return c;
}

// Relative luminance of an sRGB pixel, as contrast ratios are defined on it.
double Luminance(uint32_t p)
{
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((p >> 16) & 255) + 0.7152 * lin((p >> 8) & 255) + 0.0722 * lin(p & 255);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

int32_t Ink(const std::vector<uint8_t>& mask)
{
    return int32_t(std::count_if(mask.begin(), mask.end(), [](uint8_t v) { return v >= 128; }));
}

// The rows [first, last] in which the picture differs from `before`; first > last if none.
std::pair<int32_t, int32_t> ChangedRows(const TBitmap& before, const TBitmap& after)
{
    int32_t first = after.Height, last = -1;
    for (int32_t y = 0; y < after.Height; ++y)
        if (!std::equal(before.Scanline(y), before.Scanline(y) + before.Width, after.Scanline(y))) {
            first = std::min(first, y);
            last = y;
        }
    return {first, last};
}

} // namespace

// A caption changes rows at its own edge of the screen only, no further in than its
// lines can reach (a line of DejaVu Sans is 1.164 em high), and the band it names
// holds every change.
TEST(Caption, ChangesOnlyItsBand)
{
    struct Case {
        const char* text;
        TCaptionPlace place;
        uint16_t permille;
        int32_t lines;
    } cases[] = {
        {"Sunset over the bay", TCaptionPlace::Bottom, 50, 1},
        {"Sunset over the bay", TCaptionPlace::Top, 50, 1},
        {"First line\nsecond line\nthird", TCaptionPlace::Bottom, 80, 3},
        {"Tiny", TCaptionPlace::Top, MinCaptionPermille, 1},
        {"Large", TCaptionPlace::Bottom, MaxCaptionPermille, 1},
    };
    const int32_t w = 640, h = 360;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TBitmap before = Noise(w, h);
        TBitmap after = before;
        PaintCaption(after, Caption(c.text, c.place, c.permille));
        const auto [first, last] = ChangedRows(before, after);
        ASSERT_LE(first, last) << "nothing drawn";
        const double em = h * c.permille / 1000.0;
        // The lines, half an em of room from the edge, an outline of at most em/6, and
        // up to a pixel each where the em, ascent and descent meet whole pixels.
        const double reach = em * (1.164 * c.lines + 0.5 + 0.5) + 3;
        if (c.place == TCaptionPlace::Bottom)
            EXPECT_GE(first, h - reach);
        else
            EXPECT_LT(last, reach);
        const TRect band = DrawCaptionMasks(Caption(c.text, c.place, c.permille), w, h).Band;
        EXPECT_LE(band.Top, first);
        EXPECT_GE(band.Bottom, last + 1);
        EXPECT_EQ(band.Left, 0);
        EXPECT_EQ(band.Right, w);
    }
}

TEST(Caption, EmptyTextChangesNothing)
{
    const TBitmap before = Noise(320, 200);
    TBitmap after = before;
    PaintCaption(after, Caption(""));
    EXPECT_EQ(before.Pixels, after.Pixels);
    EXPECT_TRUE(DrawCaptionMasks(Caption(""), 320, 200).Band.IsEmpty());
}

// The letters (full coverage) against the ring of outline around them: a contrast ratio
// of at least 7:1 (the strict level for text) on white, black, grey and a busy picture.
TEST(Caption, ReadsOnLightAndDark)
{
    const int32_t w = 800, h = 450;
    const TCaption caption = Caption("Grandma's garden, 1987", TCaptionPlace::Bottom, 60);
    const TCaptionMasks masks = DrawCaptionMasks(caption, w, h);
    ASSERT_FALSE(masks.Band.IsEmpty());
    const std::pair<const char*, TBitmap> backgrounds[] = {
        {"white", testjpeg::Solid(w, h, 0xFFFFFFFFu)},
        {"black", testjpeg::Solid(w, h, 0xFF000000u)},
        {"grey", testjpeg::Solid(w, h, 0xFF808080u)},
        {"noise", Noise(w, h)},
    };
    for (const auto& [name, background] : backgrounds) {
        SCOPED_TRACE(name);
        TBitmap screen = background;
        PaintCaption(screen, caption);
        double text = 0, ring = 0;
        int32_t textCount = 0, ringCount = 0;
        for (size_t i = 0; i < masks.Fill.size(); ++i) {
            const uint32_t p = screen.Pixels[size_t(masks.Band.Top) * size_t(w) + i];
            if (masks.Fill[i] == 255) {
                text += Luminance(p);
                ++textCount;
            } else if (masks.Fill[i] == 0 && masks.Outline[i] == 255) {
                ring += Luminance(p);
                ++ringCount;
            }
        }
        ASSERT_GT(textCount, 500);
        // A ring that reads as one around every letter, not a hairline.
        ASSERT_GT(ringCount, textCount / 2);
        EXPECT_GE(Contrast(text / textCount, ring / ringCount), 7.0);
    }
}

// The em is the given share of the screen's height: a capital H is DejaVu Sans's cap
// height, 0.729 em, tall.
TEST(Caption, SizeIsAShareOfTheScreenHeight)
{
    struct Case {
        uint16_t permille;
        int32_t height;
    } cases[] = {{50, 1080}, {100, 720}, {25, 480}, {200, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.permille) + " of " + std::to_string(c.height));
        const TCaptionMasks masks = DrawCaptionMasks(Caption("H", TCaptionPlace::Top, c.permille), c.height * 16 / 9, c.height);
        const int32_t w = masks.Band.Width();
        int32_t rows = 0;
        for (int32_t y = 0; y < masks.Band.Height(); ++y)
            rows += std::any_of(masks.Fill.begin() + y * w, masks.Fill.begin() + (y + 1) * w,
                                [](uint8_t v) { return v >= 128; });
        EXPECT_NEAR(rows, 0.729 * c.permille * c.height / 1000.0, 1.0);
    }
}

// Lines break at spaces, at line breaks, and inside a word only when the word alone is
// wider than the line; nothing is lost, and past the last line the text ends in "…".
TEST(CaptionLayout, BreaksLines)
{
    const TCaptionFont font(20 * 64);
    const int32_t maxWidth = 300 * 64;
    const std::string longWord(50, 'W');
    struct Case {
        std::string text;
        int32_t maxLines;
        std::vector<std::string> lines; // empty: only the checks below
        bool cut;
    } cases[] = {
        {"Two words", 5, {"Two words"}, false},
        {"  spaces   around  ", 5, {"spaces   around"}, false},
        {"one\ntwo", 5, {"one", "two"}, false},
        {"one\r\n\r\nthree", 5, {"one", "", "three"}, false},
        {"trailing breaks\n\n\n", 1, {"trailing breaks"}, false},
        {longWord, 5, {}, false},
        {"the quick brown fox jumps over the lazy dog and then runs far away again", 5, {}, false},
        {"a\nb\nc\nd", 3, {"a", "b", "c\xE2\x80\xA6"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TCaptionLayout layout = LayOutCaption(font, c.text, maxWidth, c.maxLines);
        EXPECT_EQ(layout.Cut, c.cut);
        ASSERT_LE(int32_t(layout.Lines.size()), c.maxLines);
        std::vector<std::string> texts;
        for (const TCaptionLine& line : layout.Lines) {
            texts.push_back(line.Text);
            EXPECT_LE(line.Run.Width, maxWidth) << line.Text;
            EXPECT_EQ(line.Run.Width, font.Shape(line.Text).Width);
        }
        if (!c.lines.empty()) {
            EXPECT_EQ(texts, c.lines);
            continue;
        }
        ASSERT_GT(texts.size(), 1u) << "should wrap";
        // Every character kept, in order; words broken only where one alone is too wide.
        std::string joined;
        for (const std::string& t : texts)
            joined += (joined.empty() || c.text == longWord ? "" : " ") + t;
        EXPECT_EQ(joined, c.text);
        if (c.text != longWord)
            for (size_t i = 0; i + 1 < texts.size(); ++i) {
                // The next line's first word would not have fitted.
                const std::string next = texts[i + 1].substr(0, texts[i + 1].find(' '));
                EXPECT_GT(font.Shape(texts[i] + " " + next).Width, maxWidth);
            }
    }
}

// A word wider than the screen wraps inside the screen's side margins on the picture too.
TEST(Caption, LongWordStaysOnScreen)
{
    const int32_t w = 480, h = 270;
    const TCaptionMasks masks = DrawCaptionMasks(Caption(std::string(60, 'M') + " end"), w, h);
    EXPECT_GE(masks.Lines, 2);
    EXPECT_FALSE(masks.Cut);
    for (int32_t y = 0; y < masks.Band.Height(); ++y) {
        EXPECT_EQ(masks.Outline[size_t(y) * w], 0);
        EXPECT_EQ(masks.Outline[size_t(y) * w + w - 1], 0);
    }
}

// Text is text: markup and entities are drawn as the characters they are made of, one
// glyph each, none missing.
TEST(CaptionLayout, MarkupIsDrawnAsCharacters)
{
    const TCaptionFont font(24 * 64);
    for (const std::string text : {"</b>", "<b>bold</b>", "&amp; &lt;i&gt;", "<img src=x onerror=alert(1)>", "%s %n {0}"}) {
        SCOPED_TRACE(text);
        const TCaptionLayout layout = LayOutCaption(font, text, 2000 * 64, 5);
        ASSERT_EQ(layout.Lines.size(), 1u);
        EXPECT_EQ(layout.Lines[0].Text, text);
        const TShapedRun& run = layout.Lines[0].Run;
        EXPECT_EQ(run.Glyphs.size(), text.size());
        for (const TShapedGlyph& g : run.Glyphs)
            EXPECT_NE(g.Glyph, 0u);
    }
    // And painted: "</b>" has ink of its own, more than the "b" inside it.
    const int32_t w = 640, h = 360;
    EXPECT_GT(Ink(DrawCaptionMasks(Caption("</b>"), w, h).Fill), Ink(DrawCaptionMasks(Caption("b"), w, h).Fill) * 2);
}

// Scripts the font covers give their own glyphs, not the empty box (glyph 0); a script
// it does not cover (Chinese) shows that the check sees boxes. Arabic letters are
// joined: shaped together they take other forms than alone.
TEST(CaptionFont, CoversScripts)
{
    const TCaptionFont font(32 * 64);
    for (const char* text : {"Καλημέρα κόσμε", "Привет, мир", "Բարեւ", "გამარჯობა", "שלום עולם", "مرحبا بالعالم",
                             "Ça va? Größe ĳ ŝ ő", "e\xCC\x81 a\xCC\x8A"}) {
        SCOPED_TRACE(text);
        const TShapedRun run = font.Shape(text);
        ASSERT_FALSE(run.Glyphs.empty());
        for (const TShapedGlyph& g : run.Glyphs)
            EXPECT_NE(g.Glyph, 0u);
        const TCaptionMasks masks = DrawCaptionMasks(Caption(text), 960, 540);
        EXPECT_GT(Ink(masks.Fill), 200);
    }
    const TShapedRun chinese = font.Shape("你好");
    EXPECT_TRUE(std::all_of(chinese.Glyphs.begin(), chinese.Glyphs.end(), [](const TShapedGlyph& g) { return g.Glyph == 0; }));

    const std::string word = "\xD8\xB3\xD9\x84\xD9\x85"; // sin, lam, meem
    std::vector<uint32_t> alone;
    for (size_t i = 0; i < word.size(); i += 2)
        alone.push_back(font.Shape(word.substr(i, 2)).Glyphs.at(0).Glyph);
    std::vector<uint32_t> joined;
    for (const TShapedGlyph& g : font.Shape(word).Glyphs)
        joined.push_back(g.Glyph);
    ASSERT_EQ(joined.size(), alone.size());
    // Drawn right to left: the first letter is the rightmost glyph.
    std::reverse(joined.begin(), joined.end());
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_NE(joined[i], alone[i]) << "letter " << i << " not joined";
}

// The same caption gives the same pixels, whatever font object or thread draws it.
TEST(Caption, SamePixelsEveryTime)
{
    const TCaption caption = Caption("Déjà vu — Ελλάδα", TCaptionPlace::Top, 70);
    TBitmap a = Noise(512, 288), b = a, c = a, d = a;
    PaintCaption(a, caption);
    PaintCaption(b, caption);
    EXPECT_EQ(a.Pixels, b.Pixels);
    // Two at once, as the player's preparing worker and its window may.
    std::thread other([&] { PaintCaption(c, caption); });
    PaintCaption(d, caption);
    other.join();
    EXPECT_EQ(c.Pixels, a.Pixels);
    EXPECT_EQ(d.Pixels, a.Pixels);
}

// Lines that mix directions are drawn as readers of each expect: words of a right-to-left
// script from right to left, numbers inside them from left to right, and the line's own
// direction taken from its first letter. Markers are listed left to right as drawn.
TEST(CaptionFont, OrdersMixedDirections)
{
    const TCaptionFont font(32 * 64);
    struct Marker {
        const char* text;
        bool rightToLeft;
    };
    struct Case {
        std::string text;
        std::vector<Marker> markers;
    } cases[] = {
        {"Garden مرحبا </b>", {{"Garden", false}, {"مرحبا", true}, {"</b>", false}}},
        {"שלום עולם 2024 abc", {{"abc", false}, {"2024", false}, {"עולם", true}, {"שלום", true}}},
        {"مرحبا 1987 بالعالم", {{"بالعالم", true}, {"1987", false}, {"مرحبا", true}}},
        {"Καλημέρα Grüße", {{"Καλημέρα", false}, {"Grüße", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TShapedRun run = font.Shape(c.text);
        int32_t lastEnd = -1;
        for (const Marker& m : c.markers) {
            SCOPED_TRACE(m.text);
            const size_t from = c.text.find(m.text), to = from + std::string(m.text).size();
            ASSERT_NE(from, std::string::npos);
            std::vector<uint32_t> clusters;
            int32_t first = -1, last = -1;
            for (size_t i = 0; i < run.Glyphs.size(); ++i)
                if (run.Glyphs[i].Cluster >= from && run.Glyphs[i].Cluster < to) {
                    clusters.push_back(run.Glyphs[i].Cluster);
                    first = first < 0 ? int32_t(i) : first;
                    last = int32_t(i);
                }
            ASSERT_FALSE(clusters.empty());
            EXPECT_EQ(size_t(last - first + 1), clusters.size()) << "not drawn together";
            EXPECT_GT(first, lastEnd) << "out of order";
            lastEnd = last;
            if (m.rightToLeft)
                EXPECT_TRUE(std::is_sorted(clusters.rbegin(), clusters.rend()));
            else
                EXPECT_TRUE(std::is_sorted(clusters.begin(), clusters.end()));
        }
    }
}
