/*
 * Builds the page's files into the program's read-only data with an assembler .incbin for each
 * path the build defines, and hands them out as string views over those bytes. Each QUILLANE_EMBED
 * line yields a pair of global begin/end symbols, and WebPageFiles() measures each file as end
 * minus begin. It gathers them, with the panel pictures' JSON, into one TWebPageFiles that is made
 * on the first call and kept. Without QUILLANE_ENGINE_JS the engine is an empty view, so
 * HasEngine() is false.
 */
#include "WebPageFiles.h"

#include "WebPanelPictures.h"

// Each file goes into the program's read-only data as it is, by the assembler: no
// generated source to build, and a change to a file rebuilds this one object.
#define QUILLANE_EMBED(name, path)                                                                                    \
    asm(".pushsection .rodata\n"                                                                                      \
        ".balign 16\n"                                                                                                \
        ".global " #name "_begin\n" #name "_begin:\n"                                                                 \
        ".incbin \"" path "\"\n"                                                                                      \
        ".global " #name "_end\n" #name "_end:\n"                                                                     \
        ".popsection\n");                                                                                             \
    extern "C" const char name##_begin[];                                                                             \
    extern "C" const char name##_end[];

// Each path must be a string literal, because the macro pastes it into the assembler text. Each
// name must be unique, because its _begin and _end symbols are global.
QUILLANE_EMBED(quillane_audio_js, QUILLANE_AUDIO_JS)
QUILLANE_EMBED(quillane_page_js, QUILLANE_PAGE_JS)
QUILLANE_EMBED(quillane_page_css, QUILLANE_PAGE_CSS)
QUILLANE_EMBED(quillane_panel_js, QUILLANE_PANEL_JS)
QUILLANE_EMBED(quillane_panel_css, QUILLANE_PANEL_CSS)
#ifdef QUILLANE_ENGINE_JS
QUILLANE_EMBED(quillane_engine_js, QUILLANE_ENGINE_JS)
#endif

const TWebPageFiles& WebPageFiles()
{
    // The views are initialised in the struct's field order, with EngineJs first. They point at
    // embedded bytes and at WebPanelPicturesJson's static string, and both live for the whole
    // program, so the returned reference stays valid. If WebPanelPicturesJson throws, this static
    // is left uninitialised and the next call tries again.
    static const TWebPageFiles files{
#ifdef QUILLANE_ENGINE_JS
        std::string_view(quillane_engine_js_begin, size_t(quillane_engine_js_end - quillane_engine_js_begin)),
#else
        std::string_view(),
#endif
        std::string_view(quillane_audio_js_begin, size_t(quillane_audio_js_end - quillane_audio_js_begin)),
        std::string_view(quillane_page_js_begin, size_t(quillane_page_js_end - quillane_page_js_begin)),
        std::string_view(quillane_page_css_begin, size_t(quillane_page_css_end - quillane_page_css_begin)),
        std::string_view(quillane_panel_js_begin, size_t(quillane_panel_js_end - quillane_panel_js_begin)),
        std::string_view(quillane_panel_css_begin, size_t(quillane_panel_css_end - quillane_panel_css_begin)),
        WebPanelPicturesJson(),
    };
    return files;
}
