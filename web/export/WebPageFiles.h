#pragma once
#include <string_view>

// The files a web page is made of, built into the program: the engine (JavaScript with
// its WebAssembly inlined; empty when this build had no emscripten) and the page's own
// scripts and style sheets and the control panel's from web/page.
struct TWebPageFiles {
    std::string_view EngineJs;
    std::string_view AudioJs;
    std::string_view PageJs;
    std::string_view PageCss;
    std::string_view PanelJs;
    std::string_view PanelCss;
    std::string_view PanelPictures; // a JSON object: picture name -> data: URI
    bool HasEngine() const { return !EngineJs.empty(); }
};
const TWebPageFiles& WebPageFiles();
