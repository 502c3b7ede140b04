/*
 * Converts album text bytes to UTF-8. A strict validator decides whether the bytes are already
 * UTF-8. Otherwise each byte is mapped through Windows-1252 and encoded again, one code point at a
 * time.
 */
#include "AlbumText.h"

#include <cstdint>

namespace {

// Windows-1252 0x80..0x9F; the five undefined codes map to their C1 controls, as
// Windows itself does.
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Handles code points only up to 0xFFFF, which is enough here: every caller passes a byte value or
// an entry of Cp1252High, all below 0x10000.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(const std::string& bytes)
{
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp, min;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07, min = 0x10000;
        else
            return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // For example, C0 80 decodes to 0, which is below 0x80 and so an overlong form; C3 A9
        // gives 0xE9 and passes.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false; // overlong forms and surrogates are not UTF-8
        i += len;
    }
    return true;
}

std::string AlbumTextToUtf8(const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return bytes;
    std::string out;
    // Each input byte yields at most three UTF-8 bytes, so twice the size is only a first guess,
    // and the string may still grow past it.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = uint8_t(ch);
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, Cp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}
