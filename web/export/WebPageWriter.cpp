/*
 * Turns a TWebPageContent and the built-in files into one HTML document, handed to `out` piece by
 * piece, so the whole page is never held in one string. HtmlText, ScriptSafeJson and Base64 each
 * make one kind of album data fit its place: text in an element or attribute, JSON inside a script
 * element, and bytes inside an octet-stream script. IsSite() chooses the page's shape. A single
 * page inlines the engine, the music and every photo under WebPagePolicy. A site page names its
 * engine and music files under WebSitePolicy and writes no photos.
 */
#include "WebPageWriter.h"

// 'wasm-unsafe-eval' lets the page compile the engine's WebAssembly (inlined in the
// script) and nothing else; data: serves the engine loading its own inlined module.
const char* const WebPagePolicy = "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; "
                                  "style-src 'unsafe-inline'; img-src data: blob:; media-src data: blob:; "
                                  "connect-src data:; base-uri 'none'; form-action 'none'";
// Differs from WebPagePolicy only by adding 'self' to scripts, images, media and fetches, so a
// served page can load its own engine, photos and music.
const char* const WebSitePolicy = "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
                                  "style-src 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' data: blob:; "
                                  "connect-src 'self' data:; base-uri 'none'; form-action 'none'";

// Works byte by byte; bytes of UTF-8 multi-byte sequences are never ASCII, so they pass unchanged.
// For example, "Tom & Jerry's" becomes "Tom &amp; Jerry&#39;s". The reserve is only a lower bound.
std::string HtmlText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ScriptSafeJson(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

std::string Base64(const uint8_t* data, size_t size)
{
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // This is the exact output length; for example, 4 bytes give (4+2)/3*4 = 8 digits.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    // Each full group of three bytes makes 24 bits, written as four 6-bit digits.
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += Digits[v >> 18];
        out += Digits[v >> 12 & 63];
        out += Digits[v >> 6 & 63];
        out += Digits[v & 63];
    }
    // One or two bytes are left over. With one byte (size 4, i = 3) the output is two digits and
    // "=="; with two bytes it is three digits and one "=".
    if (i < size) {
        const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
        out += Digits[v >> 18];
        out += Digits[v >> 12 & 63];
        out += i + 1 < size ? Digits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

void WriteWebPage(const TWebPageContent& content, const TWebPageFiles& files,
                  const std::function<void(std::string_view)>& out)
{
    // The policy's meta element comes first in head, ahead of every style and script it governs.
    out("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"");
    out(content.IsSite() ? WebSitePolicy : WebPagePolicy);
    out("\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, viewport-fit=cover\">\n"
        "<meta name=\"generator\" content=\"quillane-album\">\n"
        // No icon: a served page would otherwise ask its server for /favicon.ico.
        "<link rel=\"icon\" href=\"data:,\">\n<title>");
    // Title and Description come from the album, so both are escaped.
    out(HtmlText(content.Title));
    out("</title>\n<meta name=\"description\" content=\"");
    out(HtmlText(content.Description));
    out("\">\n<style>\n");
    out(files.PageCss);
    out(files.PanelCss);
    out("</style>\n</head><body>\n<canvas id=\"show\"></canvas>\n"
        "<button id=\"play\" type=\"button\" aria-label=\"Play\"><span>&#9654;</span> Play</button>\n"
        "<div id=\"failure\" hidden></div>\n");
    if (!content.Music.Bytes.empty()) {
        // Decoded by the page's script (Web Audio), never played by an element; a site's
        // is fetched from its own file.
        const TPageMusic& music = content.Music;
        // The type attribute is always written. data-src is added only for a site, and the loop
        // points only when the music loops.
        std::string head = "<script type=\"application/octet-stream\" id=\"music\" data-type=\"" +
                           HtmlText(music.Type) + "\"";
        if (content.IsSite())
            head += " data-src=\"" + HtmlText(content.MusicFile) + "\"";
        if (music.Loops)
            head += " data-rate=\"" + std::to_string(music.SampleRate) + "\" data-loop-start=\"" +
                    std::to_string(music.LoopStart) + "\" data-loop-end=\"" + std::to_string(music.LoopEnd) + "\"";
        out(head + ">");
        // A site's music element stays empty; the page fetches the music named in data-src
        // instead.
        if (!content.IsSite())
            out(Base64(music.Bytes.data(), music.Bytes.size()));
        out("</script>\n");
    }
    out("<script type=\"application/json\" id=\"quillane-show\">");
    // ShowJson comes from the album; without this step a "</script>" inside one of its strings
    // would end the element early.
    out(ScriptSafeJson(content.ShowJson));
    out("</script>\n");
    out("<script type=\"application/json\" id=\"quillane-panel\">");
    out(ScriptSafeJson(files.PanelPictures));
    out("</script>\n");
    // Content.Photo is called once per index. Its bytes are dropped once encoded, so only one
    // photo is held at a time.
    const auto photo = [&](int32_t i) {
        const std::vector<uint8_t> bytes = content.Photo(i);
        out("<script type=\"application/octet-stream\" id=\"photo-" + std::to_string(i) + "\">");
        out(Base64(bytes.data(), bytes.size()));
        out("</script>\n");
    };
    // Photo 0 before the scripts and the rest after them: the engine starts, and photo 0
    // is painted, while the browser still reads the other photos.
    if (!content.IsSite())
        photo(0);
    // The engine's script only defines its factory; the page's starts it.
    if (content.IsSite()) {
        // EngineFile goes into an attribute value, so it is escaped like the other text.
        out("<script src=\"" + HtmlText(content.EngineFile) + "\"></script>\n<script>\n");
    } else {
        out("<script>\n");
        out(files.EngineJs);
        out("\n</script>\n<script>\n");
    }
    out(files.PanelJs);
    out("\n</script>\n<script>\n");
    out(files.AudioJs);
    out("\n</script>\n<script>\n");
    out(files.PageJs);
    out("\n</script>\n");
    // The condition writes nothing for a site. The loop starts at 1 because photo 0 was already
    // written before the scripts.
    for (int32_t i = 1; i < content.PhotoCount && !content.IsSite(); ++i)
        photo(i);
    // The grid's thumbnails last: wanted only once it opens.
    for (int32_t i = 0; content.Thumbnail && i < content.PhotoCount; ++i) {
        const std::vector<uint8_t> thumbnail = content.Thumbnail(i);
        out("<script type=\"application/octet-stream\" id=\"thumb-" + std::to_string(i) + "\">");
        out(Base64(thumbnail.data(), thumbnail.size()));
        out("</script>\n");
    }
    out("</body></html>\n");
}
