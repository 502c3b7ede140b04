/*
 * Writes the frame the player would show for one JPEG on a WIDTH x HEIGHT screen, as a PNG or PPM
 * file. RunFit checks the arguments and the output, reads the photo's head to confirm a JPEG and
 * find its EXIF orientation, and decodes a turned photo upright first. HandOnFittedPhoto then
 * passes the fitted rows straight to a TFrameFileWriter over a TAtomicFile. The writer must be
 * finished before the file is committed.
 */
#include <iostream>

#include "AtomicFile.h"
#include "Commands.h"
#include "FileBytes.h"
#include "FileLimits.h"
#include "FitPhoto.h"
#include "FrameFileWriter.h"
#include "InterruptCleanup.h"
#include "JpegPicture.h"
#include "Orientation.h"
#include "OutputCheck.h"
#include "ToolSupport.h"
#include "WholeFile.h"

namespace {

// Case-sensitive, so "OUT.PNG" does not match ".png".
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int RunFit(const std::vector<std::string>& args)
{
    const TParsedArgs a = ParseArgs(args, {}, {"--force"});
    if (a.positional.size() != 4)
        throw EToolError("give PHOTO.jpg WIDTH HEIGHT OUT");
    const std::string& photoPath = a.positional[0];
    // Both sides are bounded to 1 to 16384, which fits int32_t without loss.
    const auto width = int32_t(ParseInteger(a.positional[1], 1, 16384, "WIDTH"));
    const auto height = int32_t(ParseInteger(a.positional[2], 1, 16384, "HEIGHT"));
    const std::string& out = a.positional[3];
    // The format is chosen by the name's ending alone, not by any existing contents.
    const bool png = EndsWith(out, ".png"), ppm = EndsWith(out, ".ppm");
    if (!png && !ppm)
        throw EToolError("OUT must end in .png or .ppm, not " + out);
    // The output is checked before the photo is read, so a bad OUT fails before any decoding.
    CheckOutput(out, {{photoPath, "photo"}}, PictureOutput, a.Has("--force"));

    // Reads at most MaxPhotoBytes; only the head is needed for the JPEG and orientation checks.
    const TFileBytes file(photoPath, "photo", MaxPhotoBytes);
    if (!LooksLikeJpeg(file.Head().data(), file.Head().size()))
        throw EToolError("photo " + photoPath + " is not a JPEG file");
    // The frame goes into the file row by row as it is made, alongside the decode; a
    // photo that fails leaves no file.
    TAtomicFile output(out, 0644, &TInterruptCleanup::Instance());
    TFrameFileWriter writer(output, png ? TFrameFileWriter::TFormat::Png : TFrameFileWriter::TFormat::Ppm, width,
                            height);
    // Each call hands on the rows from first up to end, and the writer takes them as a count, so
    // rows must arrive in order.
    const TFinalRows toFile = [&](const uint32_t* rows, int32_t first, int32_t end) {
        writer.Rows(rows, end - first);
    };
    try {
        // The album stores turned photos upright; show what the player would show. The
        // orientation is among the first markers; only a turned photo is read whole.
        const int orientation = ExifOrientation(file.Head().data(), file.Head().size());
        // Orientation 1 and any value outside 2 to 8 are drawn as stored; only 2 to 8 trigger
        // reading the whole file.
        if (orientation >= 2 && orientation <= 8) {
            const TWholeFile whole(photoPath, "photo", MaxPhotoBytes);
            const std::vector<uint8_t> upright =
                UprightJpeg(whole.Data(), whole.Size(), ("photo " + photoPath).c_str());
            // An empty result from UprightJpeg falls back to decoding the bytes as read.
            if (upright.empty())
                HandOnFittedPhoto(TJpegPicture(whole.Data(), whole.Size()), width, height, toFile);
            else
                HandOnFittedPhoto(TJpegPicture(upright.data(), upright.size()), width, height, toFile);
        } else {
            HandOnFittedPhoto(TJpegPicture(file.Jpeg()), width, height, toFile);
        }
    } catch (const EJpegError& e) {
        // Decode errors are rewrapped with the photo's path so the message names the photo.
        throw EToolError("photo " + photoPath + " cannot be decoded: " + e.what());
    }

    // Finish completes the picture file; it must come before Commit so that a complete file is
    // what gets renamed into place.
    writer.Finish();
    output.Commit(false); // a picture made again in a moment; atomic is enough
    std::cout << out << ": " << width << " x " << height << "\n";
    return 0;
}

} // namespace

const TCommand FitCommand = {
    "fit", "write the frame the player shows for a photo on a given screen",
    "Usage: quillane-album fit [--force] PHOTO.jpg WIDTH HEIGHT OUT\n"
    "\n"
    "Writes exactly the frame that the player shows for this photo on a WIDTH x HEIGHT\n"
    "screen (scaled with its aspect ratio kept, centred on black), as RGB. OUT ending in\n"
    ".png writes PNG, ending in .ppm a binary PPM (P6). A photo with an EXIF orientation\n"
    "is shown upright, as an album stores it. OUT is never the photo itself, and an\n"
    "existing OUT is replaced only when it is a PNG or PPM picture (or empty), unless\n"
    "--force is given.\n",
    RunFit,
};
