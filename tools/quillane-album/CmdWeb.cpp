#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "Commands.h"
#include "InterruptCleanup.h"
#include "OutputCheck.h"
#include "ToolSupport.h"
#include "PhotoSize.h"
#include "WebPageExport.h"

namespace {

int RunWeb(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {"--photo-size"}, {"--force"});
    if (a.positional.size() != 2)
        throw EToolError("give the album and the output page: ALBUM OUT.html");
    const std::string& albumPath = a.positional[0];
    const std::string& output = a.positional[1];
    TPhotoSize photoSize;
    try {
        photoSize = ParsePhotoSize(a.Get("--photo-size", "original"));
    } catch (const std::invalid_argument& e) {
        throw EToolError(std::string(e.what()) + " for --photo-size");
    }
    struct stat st{};
    if (::stat(albumPath.c_str(), &st) != 0)
        throw EToolError("no album " + albumPath);
    CheckOutput(output, {{albumPath, "album"}}, WebPageOutput, a.Has("--force"));

    // Counted on a terminal for an album long enough to wait for.
    const bool counted = ::isatty(STDERR_FILENO);
    TWebPageJob job{albumPath, output, photoSize, &TInterruptCleanup::Instance()};
    TWebPageResult result;
    ExportWebPage(
        job,
        [&](int done, int total) {
            if (counted && total > 50 && done > 1)
                std::cerr << "\rWriting photos: " << done - 1 << " of " << total - 1 << (done == total ? "\n" : "")
                          << std::flush;
        },
        nullptr, &result);
    std::cout << output << ": " << result.Photos << " photo" << (result.Photos == 1 ? "" : "s") << ", "
              << result.Bytes << " bytes\n";
    return 0;
}

} // namespace

const TCommand WebCommand = {
    "web", "write the slide show as one web page",
    "Usage: quillane-album web ALBUM OUT.html [--photo-size WxH] [--force]\n"
    "\n"
    "Writes the album's slide show as one HTML file that plays in a web browser, on a\n"
    "phone too, opened from a file or from any web server: the photos, the title, the\n"
    "show's settings and the player's own engine (WebAssembly) are all in it, so every\n"
    "transition and every fitted photo is the player's, pixel for pixel. The page loads\n"
    "nothing from the network.\n"
    "\n"
    "  --photo-size WxH  scale photos larger than W x H down to fit inside it, as create\n"
    "                    does, for a smaller page to send\n"
    "  --force           replace OUT even when it is not a web page\n"
    "\n"
    "The album is checked whole before anything is written; a damaged album is refused.\n"
    "Ctrl+C or a failure leaves no OUT. Input errors (no album, a damaged one, an OUT\n"
    "that is the album, or an existing OUT that is not a web page without --force) exit\n"
    "with status 2.\n",
    RunWeb,
};
