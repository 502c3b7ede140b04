#include "TestAlbum.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

const std::vector<QColor> Colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan, Qt::white};

namespace {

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

void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text)
{
    PutU32(out, uint32_t(text.size()));
    out += text;
}

} // namespace

std::string WriteAlbum(const std::string& path, const TTestAlbum& album)
{
    std::string file = "a stand-in for the player program\n";
    std::vector<TPhotoEntry> table;
    for (const QColor& colour : album.Photos) {
        const std::string jpeg = Jpeg(colour, album.PhotoSize);
        table.push_back({uint32_t(file.size()), uint32_t(jpeg.size())});
        file += jpeg;
    }
    TAlbumHeader header{};
    header.PhotoOrder = album.PhotoOrder;
    header.Interval = album.Interval;
    if (!album.Music.empty()) {
        header.MusicOffset = uint32_t(file.size());
        header.MusicSize = uint32_t(album.Music.size());
        std::memcpy(header.MusicExt, album.MusicExt.data(), std::min(album.MusicExt.size(), sizeof header.MusicExt));
        file += album.Music;
    }
    header.EffectCount = uint8_t(album.Effects.size());
    for (size_t i = 0; i < album.Effects.size(); ++i)
        header.Effects[i] = album.Effects[i];
    header.EffectOrder = album.EffectOrder;
    header.PhotoCount = uint16_t(album.Photos.size());
    const uint32_t headerOffset = uint32_t(file.size());
    file.append(reinterpret_cast<const char*>(&header), sizeof header);
    PutText(file, album.Title);
    PutText(file, album.Description);
    for (const TPhotoEntry& entry : table) {
        PutU32(file, entry.Offset);
        PutU32(file, entry.Size);
    }
    PutU32(file, headerOffset);
    PutU32(file, AlbumMagic);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    if (!out)
        throw std::runtime_error("cannot write the test album " + path);
    return path;
}

bool ShowsColour(const TBitmap& bitmap, const QColor& colour)
{
    if (bitmap.Empty())
        return false;
    const uint32_t pixel = bitmap.Pixel(bitmap.Width / 2, bitmap.Height / 2);
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    return std::abs(r - colour.red()) <= 12 && std::abs(g - colour.green()) <= 12 &&
           std::abs(b - colour.blue()) <= 12;
}

bool CanvasShows(TCanvas& canvas, const QColor& colour)
{
    TCanvasLock lock(canvas);
    return ShowsColour(canvas.Image(), colour);
}
