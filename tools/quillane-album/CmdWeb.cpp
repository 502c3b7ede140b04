/*
 * Exports an album's slide show either as one HTML file or, with --site, as a folder. RunWeb
 * checks the positional count for whichever form was chosen and parses --photo-size. It requires
 * the album to exist and then checks the output: CheckSiteOutput for a folder, CheckOutput for a
 * file. ExportWebPage does the writing. Its callback prints a photo count on a terminal for long
 * albums, and the totals it returns in TWebPageResult are printed at the end.
 */
#include <algorithm>
#include <filesystem>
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

// Whether the site may be written at `dir`: never over the album or a folder holding it;
// over an existing folder only when it is an earlier site, an empty folder, or `force`.
void CheckSiteOutput(const std::string& dir, const std::string& albumPath, bool force)
{
    // The output is first checked against the album path itself.
    CheckOutputIsNoInput(dir, {{albumPath, "album"}});
    struct stat st{};
    // lstat examines a symbolic link itself, not its target. A path that does not exist yet is
    // acceptable.
    if (::lstat(dir.c_str(), &st) != 0)
        return;
    // An existing file or link is replaced only with --force, and no further checks apply to it.
    if (!S_ISDIR(st.st_mode)) {
        if (!force)
            throw EToolError("the output " + dir + " exists and is not a folder; give --force to replace it");
        return;
    }
    std::error_code error;
    const std::filesystem::path album = std::filesystem::weakly_canonical(albumPath, error);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(dir, error);
    // Both paths are compared component by component. When every part of the folder starts the
    // album's path, the folder holds the album. For example, /a/b holds /a/b/c/x.album. The check
    // is skipped if canonicalising reported an error.
    if (!error && std::mismatch(folder.begin(), folder.end(), album.begin(), album.end()).first == folder.end())
        throw EToolError("the output " + dir + " holds the album " + albumPath);
    // is_empty returns false on error, so a folder that cannot be read is refused unless --force
    // is given.
    if (force || ::access((dir + "/" + WebSiteMarker).c_str(), F_OK) == 0 || std::filesystem::is_empty(dir, error))
        return;
    throw EToolError("the output " + dir + " is a folder that no web export wrote; give --force to replace it");
}

int RunWeb(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {"--photo-size", "--site"}, {"--force"});
    const bool site = a.Has("--site");
    // The --site form takes one positional (the album); the page form takes two.
    if (a.positional.size() != (site ? 1u : 2u))
        throw EToolError(site ? "give the album and the site's folder: ALBUM --site DIR"
                              : "give the album and the output page: ALBUM OUT.html (or ALBUM --site DIR)");
    const std::string& albumPath = a.positional[0];
    const std::string output = site ? a.Get("--site") : a.positional[1];
    // This catches --site given with an empty value.
    if (output.empty())
        throw EToolError("give the site's folder: --site DIR");
    TPhotoSize photoSize;
    try {
        // Without --photo-size, "original" is parsed. A bad value's invalid_argument becomes
        // EToolError, so it exits with status 2.
        photoSize = ParsePhotoSize(a.Get("--photo-size", "original"));
    } catch (const std::invalid_argument& e) {
        throw EToolError(std::string(e.what()) + " for --photo-size");
    }
    struct stat st{};
    if (::stat(albumPath.c_str(), &st) != 0)
        throw EToolError("no album " + albumPath);
    if (site)
        CheckSiteOutput(output, albumPath, a.Has("--force"));
    else
        CheckOutput(output, {{albumPath, "album"}}, WebPageOutput, a.Has("--force"));

    // Counted on a terminal for an album long enough to wait for.
    const bool counted = ::isatty(STDERR_FILENO);
    // The job carries the shared interrupt cleanup, and the final field selects the site form.
    TWebPageJob job{albumPath, output, photoSize, &TInterruptCleanup::Instance(), site};
    TWebPageResult result;
    ExportWebPage(
        job,
        [&](int done, int total) {
            // Counting shows only on a terminal, for totals above 50 and after the first step. The
            // numbers are shifted down by one: with total 101, the last line reads "100 of 100"
            // and ends with a newline.
            if (counted && total > 50 && done > 1)
                std::cerr << "\rWriting photos: " << done - 1 << " of " << total - 1 << (done == total ? "\n" : "")
                          << std::flush;
        },
        nullptr, &result);
    // A single photo prints without the plural "s". The file count is printed only for a site.
    std::cout << output << ": " << result.Photos << " photo" << (result.Photos == 1 ? "" : "s") << ", "
              << result.Bytes << " bytes" << (site ? " in " + std::to_string(result.Files) + " files" : "") << "\n";
    return 0;
}

} // namespace

const TCommand WebCommand = {
    "web", "write the slide show as one web page",
    "Usage: quillane-album web ALBUM OUT.html [--photo-size WxH] [--force]\n"
    "       quillane-album web ALBUM --site DIR [--photo-size WxH] [--force]\n"
    "\n"
    "Writes the album's slide show as one HTML file that plays in a web browser, on a\n"
    "phone too, opened from a file or from any web server: the photos, the title, the\n"
    "show's settings and the player's own engine (WebAssembly) are all in it, so every\n"
    "transition and every fitted photo is the player's, pixel for pixel. The page loads\n"
    "nothing from the network.\n"
    "\n"
    "  --site DIR        write the show as a folder for a web server instead: index.html,\n"
    "                    the engine, each photo and the music a file of its own, fetched\n"
    "                    as the show needs them, so an album of any size opens at once.\n"
    "                    Browsers fetch nothing from a page opened as a file: put the\n"
    "                    folder on a server; send the single file to open from a file.\n"
    "                    An existing DIR is replaced only when an earlier --site wrote it\n"
    "                    or it is empty (or with --force); never one holding the album.\n"
    "  --photo-size WxH  scale photos larger than W x H down to fit inside it, as create\n"
    "                    does, for a smaller page to send\n"
    "  --force           replace OUT even when it is not a web page\n"
    "\n"
    "The album is checked whole before anything is written; a damaged album is refused.\n"
    "Ctrl+C or a failure leaves no OUT (no DIR). Input errors (no album, a damaged one,\n"
    "an OUT that is the album, or an existing OUT that is not a web page without --force)\n"
    "exit with status 2.\n",
    RunWeb,
};
