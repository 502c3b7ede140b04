/*
 * Checks, writes and reads an album's show section. The payload is little-endian: the photo count,
 * a flags byte, the music's name with its length byte, then one record per photo (hold, motion,
 * caption, name); a footer follows with a magic, the version, two zero bytes, the payload's size
 * and its CRC-32. Writing refuses any section ShowSectionFault rejects. Reading runs in two calls:
 * ReadShowFooter finds and bounds the payload, then ParseShowSection checks the CRC and reads
 * every field through a reader that throws on running short, checking each photo as it goes.
 */
#include "ShowSection.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The length of the well-formed UTF-8 character at p (before end) that is no control
// character but, where allowed, '\n'; 0 where there is none.
size_t CleanChar(const uint8_t* p, const uint8_t* end, bool newlines)
{
    const uint8_t c = *p;
    if (c < 0x80)
        return (c < 0x20 && !(newlines && c == '\n')) || c == 0x7F ? 0 : 1;
    size_t more;
    uint32_t cp;
    // Lead bytes 0xC0 and 0xC1 can only start overlong two-byte forms and 0xF5 up would lie past
    // U+10FFFF, so neither ranges are accepted.
    if (c >= 0xC2 && c <= 0xDF)
        more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        more = 3, cp = c & 0x07;
    else
        return 0;
    // The lead byte needs `more` bytes after it: a three-byte lead with only two bytes left before
    // end is refused rather than read past the end.
    if (size_t(end - p) <= more)
        return 0;
    for (size_t i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates, past U+10FFFF; C1 controls.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        (cp >= 0x80 && cp < 0xA0))
        return 0;
    return more + 1;
}

// Scans character by character and fails on the first byte that starts no clean character; an
// empty text passes.
bool CleanUtf8(const std::string& text, bool newlines)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const size_t n = CleanChar(p, end, newlines);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

// A name is only ever shown: bounded, clean UTF-8, no path.
std::string NameFault(const std::string& name, const std::string& what)
{
    if (name.size() > MaxShownNameBytes)
        return what + " is " + std::to_string(name.size()) + " bytes long, more than " + std::to_string(MaxShownNameBytes);
    if (!CleanUtf8(name, false) || name.find('/') != std::string::npos)
        return what + " is not a plain UTF-8 name (it holds '/' or control characters)";
    return {};
}

std::string RectFault(const TShowRect& r, const char* which)
{
    // A rectangle with no area has no place for the motion to show.
    if (r.W == 0 || r.H == 0)
        return std::string("the motion's ") + which + " rectangle is empty (" + std::to_string(r.W) + " x " +
               std::to_string(r.H) + ")";
    // Widened to 64 bits so that a corner near 2^32 cannot wrap the sum below the limit and pass.
    if (uint64_t(r.X) + r.W > MaxShowRectSide || uint64_t(r.Y) + r.H > MaxShowRectSide)
        return std::string("the motion's ") + which + " rectangle reaches past " + std::to_string(MaxShowRectSide) +
               " pixels, more than any photo has";
    return {};
}

// Appends values in little-endian order to a growing buffer, matching what TReader reads.
class TWriter {
public:
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { U8(uint8_t(v)), U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
    void Bytes(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void Rect(const TShowRect& r) { U32(r.X), U32(r.Y), U32(r.W), U32(r.H); }
};

class TReader {
public:
    // Every read first asks Need, which throws EShowSectionError naming the field, so the cursor
    // never moves past the end of the payload.
    TReader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    void Need(size_t n, const std::string& what)
    {
        if (size_t(m_end - m_p) < n)
            throw EShowSectionError("it ends inside " + what);
    }
    uint8_t U8(const std::string& what) { return Need(1, what), *m_p++; }
    uint16_t U16(const std::string& what)
    {
        Need(2, what);
        const uint16_t v = uint16_t(m_p[0] | m_p[1] << 8);
        m_p += 2;
        return v;
    }
    uint32_t U32(const std::string& what) { return U16(what) | uint32_t(U16(what)) << 16; }
    std::string Bytes(size_t n, const std::string& what)
    {
        Need(n, what);
        std::string s(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        return s;
    }
    TShowRect Rect(const std::string& what)
    {
        TShowRect r;
        // The comma operator reads X, Y, W, H strictly in this order, the order TWriter::Rect
        // writes them.
        r.X = U32(what), r.Y = U32(what), r.W = U32(what), r.H = U32(what);
        return r;
    }
    size_t Left() const { return size_t(m_end - m_p); }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

// The footer's size and CRC are little-endian, like the payload.
uint32_t LoadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

std::string ShowPhotoFault(const TShowPhoto& p)
{
    // A hold of 0 is valid and means the album's interval applies to this photo.
    if (p.HoldMs != 0 && (p.HoldMs < MinHoldMs || p.HoldMs > MaxHoldMs))
        return "the hold time " + std::to_string(p.HoldMs) + " ms is not within " + std::to_string(MinHoldMs) +
               " ms to " + std::to_string(MaxHoldMs) + " ms (one hour)";
    switch (p.Motion.Kind) {
    case TMotionKind::None:
    case TMotionKind::Auto: break;
    case TMotionKind::Custom: {
        // The from rectangle is checked before the to rectangle; the first fault found is the one
        // reported.
        for (const auto& [rect, which] : {std::pair{p.Motion.From, "from"}, std::pair{p.Motion.To, "to"}})
            if (std::string fault = RectFault(rect, which); !fault.empty())
                return fault;
        if (p.Motion.Easing != TEasing::Linear && p.Motion.Easing != TEasing::EaseInOut)
            return "the motion's easing " + std::to_string(int(p.Motion.Easing)) + " is unknown";
        break;
    }
    default: return "the motion " + std::to_string(int(p.Motion.Kind)) + " is unknown";
    }
    const TCaption& c = p.Caption;
    if (c.Text.size() > MaxCaptionBytes)
        return "the caption is " + std::to_string(c.Text.size()) + " bytes long, more than " +
               std::to_string(MaxCaptionBytes);
    if (!CleanUtf8(c.Text, true))
        return "the caption is not UTF-8 text (or holds control characters)";
    // n newlines make n + 1 lines, so MaxCaptionLines newlines already make one line too many.
    if (std::count(c.Text.begin(), c.Text.end(), '\n') >= MaxCaptionLines)
        return "the caption has more than " + std::to_string(MaxCaptionLines) + " lines";
    if (c.Place != TCaptionPlace::Bottom && c.Place != TCaptionPlace::Top)
        return "the caption's place " + std::to_string(int(c.Place)) + " is unknown";
    if (c.SizePermille < MinCaptionPermille || c.SizePermille > MaxCaptionPermille)
        return "the caption's size " + std::to_string(c.SizePermille) + "/1000 of the screen's height is not within " +
               std::to_string(MinCaptionPermille) + " to " + std::to_string(MaxCaptionPermille);
    // The name is checked last, so a photo with several faults reports the earlier ones above.
    return NameFault(p.Name, "the file name");
}

std::string ShowSectionFault(const TShowSection& show)
{
    // The count is written in 16 bits, so more photos than 65535 could not be written back.
    if (show.Photos.size() > 65535)
        return "it names " + std::to_string(show.Photos.size()) + " photos, more than an album holds";
    for (size_t i = 0; i < show.Photos.size(); ++i)
        if (std::string fault = ShowPhotoFault(show.Photos[i]); !fault.empty())
            return "photo " + std::to_string(i) + ": " + fault;
    return NameFault(show.MusicName, "the music's file name");
}

std::string ShownName(const std::string& path)
{
    // Only the part after the last '/' is kept, so the result never holds a slash.
    const size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // What a name may not hold becomes '?': it is only ever shown.
    std::string name;
    const auto* p = reinterpret_cast<const uint8_t*>(last.data());
    const auto* end = p + last.size();
    while (p < end) {
        const size_t n = CleanChar(p, end, false);
        // A byte that starts no clean character becomes one '?', so it counts as one byte; the
        // name stops before a character that would not fit, never cutting one in half.
        if (name.size() + std::max<size_t>(n, 1) > MaxShownNameBytes)
            break;
        if (n == 0)
            name += '?', ++p;
        else
            name.append(reinterpret_cast<const char*>(p), n), p += n;
    }
    // The result passes NameFault: it is bounded, holds only clean characters or '?', and has no
    // '/'.
    return name;
}

std::vector<uint8_t> SerializeShowSection(const TShowSection& show)
{
    // Checking first bounds every count and length that is narrowed in the writes below.
    if (const std::string fault = ShowSectionFault(show); !fault.empty())
        throw EShowSectionError("the show section cannot be written: " + fault);
    TWriter w;
    w.U16(uint16_t(show.Photos.size()));
    w.U8(show.FitToMusic ? 1 : 0);
    w.U8(uint8_t(show.MusicName.size()));
    w.Bytes(show.MusicName);
    for (const TShowPhoto& p : show.Photos) {
        w.U32(p.HoldMs);
        w.U8(uint8_t(p.Motion.Kind));
        if (p.Motion.Kind == TMotionKind::Custom) {
            w.Rect(p.Motion.From);
            w.Rect(p.Motion.To);
            w.U8(uint8_t(p.Motion.Easing));
        }
        w.U16(uint16_t(p.Caption.Text.size()));
        w.Bytes(p.Caption.Text);
        w.U8(uint8_t(p.Caption.Place));
        w.U16(p.Caption.SizePermille);
        w.U8(uint8_t(p.Name.size()));
        w.Bytes(p.Name);
    }
    // The size and the CRC cover the payload only, taken before the footer is appended.
    const uint32_t size = uint32_t(w.bytes.size());
    const uint32_t crc = Crc32(w.bytes.data(), w.bytes.size());
    for (const char c : ShowFooterMagic)
        w.U8(uint8_t(c));
    // The reader takes the version from footer bytes 8 and 9, the zero bytes from 10 and 11, the
    // size from 12 to 15 and the CRC from 16 to 19.
    w.U16(ShowSectionVersion);
    w.U16(0);
    w.U32(size);
    w.U32(crc);
    return std::move(w.bytes);
}

bool ReadShowFooter(const uint8_t footer[ShowFooterBytes], uint64_t& payloadSize, uint32_t& crc, uint16_t& version)
{
    // No magic means the file has no show section, which is not an error; a footer with the magic
    // but wrong contents throws instead.
    if (std::memcmp(footer, ShowFooterMagic, sizeof ShowFooterMagic) != 0)
        return false;
    version = uint16_t(footer[8] | footer[9] << 8);
    if (version == 0)
        throw EShowSectionError("it is of version 0, which no writer makes");
    if (footer[10] != 0 || footer[11] != 0)
        throw EShowSectionError("its footer's reserved bytes are not zero");
    payloadSize = LoadU32(footer + 12);
    crc = LoadU32(footer + 16);
    // The size is bounded here, before any caller reads or allocates the payload it names.
    if (payloadSize > MaxShowPayloadBytes)
        throw EShowSectionError("its size " + std::to_string(payloadSize) + " bytes is more than the " +
                                std::to_string(MaxShowPayloadBytes) + " it can have");
    return true;
}

TShowSection ParseShowSection(const uint8_t* payload, size_t size, uint32_t crc, uint32_t photoCount)
{
    // The CRC is checked before any field is trusted, so damaged bytes fail as a whole rather than
    // as some odd field.
    if (Crc32(payload, size) != crc)
        throw EShowSectionError("its check sum does not match its bytes");
    TReader r(payload, size);
    TShowSection show;
    const uint16_t count = r.U16("the photo count");
    // The section must describe exactly the photos the album's photo table holds, one record each,
    // in table order.
    if (count != photoCount)
        throw EShowSectionError("it names " + std::to_string(count) + " photos, and the album holds " +
                                std::to_string(photoCount));
    const uint8_t flags = r.U8("the album flags");
    if (flags > 1)
        throw EShowSectionError("its album flags hold unknown bits (" + std::to_string(flags) + ")");
    show.FitToMusic = flags & 1;
    // The length byte is read first, as the argument, and then that many bytes of name.
    show.MusicName = r.Bytes(r.U8("the music's name"), "the music's name");
    show.Photos.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string at = "photo " + std::to_string(i);
        TShowPhoto& p = show.Photos[i];
        p.HoldMs = r.U32(at);
        // An unknown motion kind throws at once: without knowing the kind, the parser cannot tell
        // how many bytes the record holds.
        p.Motion.Kind = TMotionKind(r.U8(at));
        if (p.Motion.Kind == TMotionKind::Custom) {
            p.Motion.From = r.Rect(at);
            p.Motion.To = r.Rect(at);
            p.Motion.Easing = TEasing(r.U8(at));
        } else if (p.Motion.Kind != TMotionKind::None && p.Motion.Kind != TMotionKind::Auto) {
            throw EShowSectionError(at + ": the motion " + std::to_string(int(p.Motion.Kind)) + " is unknown");
        }
        p.Caption.Text = r.Bytes(r.U16(at), at + "'s caption");
        p.Caption.Place = TCaptionPlace(r.U8(at));
        p.Caption.SizePermille = r.U16(at);
        p.Name = r.Bytes(r.U8(at), at + "'s name");
        // Each photo is checked as soon as it is read, so an error names the first bad photo.
        if (std::string fault = ShowPhotoFault(p); !fault.empty())
            throw EShowSectionError(at + ": " + fault);
    }
    // This repeats the photo checks and adds the music's name, which no photo check covers.
    if (const std::string fault = ShowSectionFault(show); !fault.empty())
        throw EShowSectionError(fault);
    // Bytes left after the last photo mean the section does not match this layout, so it is
    // refused rather than ignored.
    if (r.Left() != 0)
        throw EShowSectionError(std::to_string(r.Left()) + " bytes follow its last photo");
    return show;
}

// The common reflected CRC-32: the 256-entry table is built once at compile time, and the value
// starts and ends inverted, so an empty input gives 0.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    static constexpr std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
