#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "PageMusic.h"
#include "WebPageFiles.h"

// What a web page of an album holds: everything from the album is data, never markup
// or script. The title and description are text (escaped where they go into HTML), the
// show's settings a JSON object that the page parses, the photos JPEG bytes in base64.
struct TWebPageContent {
    std::string Title;       // UTF-8
    std::string Description; // UTF-8
    std::string ShowJson;    // a JSON object
    int32_t PhotoCount = 0;
    // The music as the page plays it (PageMusic); no bytes for none.
    TPageMusic Music;
    // The JPEG bytes of photo i, asked for once each, in order, as the page is written.
    std::function<std::vector<uint8_t>(int32_t)> Photo;
    // The JPEG bytes of photo i's thumbnail for the panel's grid, asked for once each,
    // in order; none when not set.
    std::function<std::vector<uint8_t>(int32_t)> Thumbnail;
    // A page served as a site: the photos and the music are files of their own beside
    // it, by these names (relative URLs the tool made, never the album's), the engine
    // its own script; the page fetches them from where it was loaded. Empty: everything
    // is in the page.
    std::vector<std::string> PhotoFiles;
    std::string MusicFile;
    std::string EngineFile;
    bool IsSite() const { return !EngineFile.empty(); }
};

// The page's Content-Security-Policy: nothing is loaded from anywhere; only the
// page's own inline script and style run, and the engine's WebAssembly compiles.
extern const char* const WebPagePolicy;
// The same for a page served as a site: its photos, music and engine from its own origin.
extern const char* const WebSitePolicy;

// Writes the page, piece by piece, to `out`. The page's files come from `files`. For a
// site, the photos and the music are not in it (content.Photo is not asked).
void WriteWebPage(const TWebPageContent& content, const TWebPageFiles& files,
                  const std::function<void(std::string_view)>& out);

// Text for HTML: & < > " ' as character references, so it can only ever be text.
std::string HtmlText(std::string_view utf8);
// JSON text that can stand inside a <script> element: every < (which could only be in
// a string) written \u003c, so no "</script>" or "<!--" can end or change the element.
std::string ScriptSafeJson(std::string_view json);
// RFC 4648 base64, with padding.
std::string Base64(const uint8_t* data, size_t size);
