#include "CaptionLayout.h"

#include <algorithm>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Whether a character starts at byte `at` (a UTF-8 lead byte; the end counts as one).
bool StartsCharacter(std::string_view text, size_t at) { return at >= text.size() || (uint8_t(text[at]) & 0xC0) != 0x80; }

bool OnlyBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return IsSpace(c) || c == '\n' || c == '\r'; });
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The places inside `word` where it may be cut: the starts of its clusters (a letter with
// its marks, a ligature) after its first, as offsets from word's start, ascending.
std::vector<size_t> CutPlaces(const TCaptionFont& font, std::string_view word)
{
    std::vector<size_t> places;
    for (const TShapedGlyph& g : font.Shape(word).Glyphs)
        if (g.Cluster > 0 && g.Cluster < word.size() && StartsCharacter(word, g.Cluster))
            places.push_back(g.Cluster);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

class TBreaker {
public:
    TBreaker(const TCaptionFont& font, int32_t maxWidth) : m_font(font), m_maxWidth(maxWidth) {}

    bool Fits(std::string_view s) const { return m_font.Shape(Trimmed(s)).Width <= m_maxWidth; }

    // The length of the first line of `para` (no line breaks in it, no leading space):
    // the most whole words that fit, else as much of the first word as fits (at least one
    // cluster).
    size_t FirstLine(std::string_view para) const
    {
        size_t best = 0;
        size_t i = 0;
        while (i < para.size()) {
            size_t wordEnd = i;
            while (wordEnd < para.size() && !IsSpace(para[wordEnd]))
                ++wordEnd;
            if (!Fits(para.substr(0, wordEnd)))
                break;
            best = wordEnd;
            i = wordEnd;
            while (i < para.size() && IsSpace(para[i]))
                ++i;
        }
        if (best > 0)
            return best;
        size_t wordEnd = 0;
        while (wordEnd < para.size() && !IsSpace(para[wordEnd]))
            ++wordEnd;
        const std::vector<size_t> places = CutPlaces(m_font, para.substr(0, wordEnd));
        size_t cut = places.empty() ? wordEnd : places.front();
        for (size_t place : places) {
            if (!Fits(para.substr(0, place)))
                break;
            cut = place;
        }
        return cut;
    }

    // The line, cut at its end until it and an ellipsis fit.
    std::string WithEllipsis(std::string_view line) const
    {
        static constexpr std::string_view Ellipsis = "\xE2\x80\xA6";
        std::string_view kept = Trimmed(line);
        while (!kept.empty() && !Fits(std::string(kept) + std::string(Ellipsis))) {
            kept.remove_suffix(1);
            while (!kept.empty() && !StartsCharacter(kept, kept.size()))
                kept.remove_suffix(1);
            // A cut character's marks go with it.
            kept = Trimmed(kept);
        }
        return std::string(kept) + std::string(Ellipsis);
    }

private:
    const TCaptionFont& m_font;
    int32_t m_maxWidth;
};

} // namespace

TCaptionLayout LayOutCaption(const TCaptionFont& font, std::string_view text, int32_t maxWidth, int32_t maxLines)
{
    maxLines = std::max(maxLines, 1);
    const TBreaker breaker(font, maxWidth);
    std::vector<std::string> lines;
    bool cut = false;
    size_t pos = 0;
    for (;;) {
        size_t paraEnd = text.find('\n', pos);
        if (paraEnd == std::string_view::npos)
            paraEnd = text.size();
        std::string_view para = text.substr(pos, paraEnd - pos);
        if (!para.empty() && para.back() == '\r')
            para.remove_suffix(1);
        bool full = false;
        do {
            while (!para.empty() && IsSpace(para.front()))
                para.remove_prefix(1);
            if (int32_t(lines.size()) == maxLines) {
                full = true;
                break;
            }
            const size_t length = para.empty() ? 0 : breaker.FirstLine(para);
            lines.emplace_back(Trimmed(para.substr(0, length)));
            para.remove_prefix(length);
        } while (!para.empty());
        if (full) {
            cut = !OnlyBlank(text.substr(size_t(para.data() - text.data())));
            break;
        }
        if (paraEnd == text.size())
            break;
        pos = paraEnd + 1;
    }
    if (cut)
        lines.back() = breaker.WithEllipsis(lines.back());
    // Empty lines at the end show nothing and take no room.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    TCaptionLayout layout;
    layout.Cut = cut;
    for (std::string& line : lines) {
        TCaptionLine l;
        l.Run = font.Shape(line);
        l.Text = std::move(line);
        layout.Lines.push_back(std::move(l));
    }
    return layout;
}
