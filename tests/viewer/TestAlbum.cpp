/*
 * Builds album files for the viewer's tests and checks what they show. WriteAlbum encodes each
 * photo colour as a solid JPEG through Qt, adds a fixed text as the program part and the raw music
 * bytes, and hands the parts to BuildAlbum before writing the result to disk. ShowsColour and
 * CanvasShows sample only the centre pixel, with a margin for compression.
 */
#include "TestAlbum.h"

#include "AlbumWriter.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

const std::vector<QColor> Colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan, Qt::white};

namespace {

// Encodes a solid image at quality 95 into memory; a failed encode throws instead of giving an
// empty photo.
std::string Jpeg(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 95))
        throw std::runtime_error("cannot encode a test JPEG");
    return bytes.toStdString();
}

} // namespace

std::string WriteAlbum(const std::string& path, const TTestAlbum& album)
{
    TAlbumParts contents;
    const std::string program = "a stand-in for the player program\n";
    contents.Program.assign(program.begin(), program.end());
    for (const QColor& colour : album.Photos) {
        // An invalid colour gives an empty entry, so a test can have an entry without data.
        const std::string jpeg = colour.isValid() ? Jpeg(colour, album.PhotoSize) : std::string();
        contents.Photos.emplace_back(jpeg.begin(), jpeg.end());
    }
    contents.Music.assign(album.Music.begin(), album.Music.end());
    // The music extension goes into the header only when there is music to go with it.
    contents.Header = MakeHeader(album.Interval, album.Effects, album.PhotoOrder, album.EffectOrder,
                                 album.Music.empty() ? std::string() : album.MusicExt);
    contents.Title = album.Title;
    contents.Description = album.Description;
    contents.Show = album.Show;
    const std::vector<uint8_t> file = BuildAlbum(contents);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out)
        throw std::runtime_error("cannot write the test album " + path);
    return path;
}

bool ShowsColour(const TBitmap& bitmap, const QColor& colour)
{
    if (bitmap.Empty())
        return false;
    // Reads the centre pixel as packed 0xRRGGBB; each channel may differ by up to 12, so for red
    // 255 a stored 243 passes and 242 does not.
    const uint32_t pixel = bitmap.Pixel(bitmap.Width / 2, bitmap.Height / 2);
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    return std::abs(r - colour.red()) <= 12 && std::abs(g - colour.green()) <= 12 &&
           std::abs(b - colour.blue()) <= 12;
}

bool CanvasShows(TCanvas& canvas, const QColor& colour)
{
    // Holds the canvas lock so the image is not changed while it is sampled.
    TCanvasLock lock(canvas);
    return ShowsColour(canvas.Image(), colour);
}
