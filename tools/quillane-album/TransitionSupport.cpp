/*
 * Helpers for the frame and preview subcommands. They parse a WxH screen size and a list of
 * transition ids, read a picture that must match the frame size, and write a bitmap as a PNG file.
 */
#include "TransitionSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

#include "QtBitmap.h"
#include "AtomicFile.h"
#include "InterruptCleanup.h"
#include "RegularFile.h"
#include "ToolSupport.h"

void ParseSize(const std::string& text, int32_t& width, int32_t& height)
{
    // The text is split at the first 'x': "1920x1080" gives 1920 and 1080, while "1920x1080x2"
    // fails because "1080x2" is not a number.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        throw EToolError("--size must be WIDTHxHEIGHT, like 1920x1080, not '" + text + "'");
    width = int32_t(ParseInteger(text.substr(0, x), 1, 16384, "the width in --size"));
    height = int32_t(ParseInteger(text.substr(x + 1), 1, 16384, "the height in --size"));
}

std::vector<uint8_t> ParseIdList(const std::string& text)
{
    std::vector<uint8_t> ids;
    size_t start = 0;
    // The loop runs while start <= size, so an empty text or a trailing comma yields one empty
    // item, which ParseInteger rejects.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        int64_t first, last;
        if (dash == std::string::npos) {
            first = last = ParseInteger(item, 1, 35, "a transition id in --id");
        } else {
            first = ParseInteger(item.substr(0, dash), 1, 35, "a transition id in --id");
            last = ParseInteger(item.substr(dash + 1), 1, 35, "a transition id in --id");
            if (last < first)
                throw EToolError("the range " + item + " in --id runs backwards");
        }
        // Ranges are expanded and ids already in the list are skipped, so "3,5,4-6" gives 3, 5, 4,
        // 6.
        for (int64_t id = first; id <= last; ++id)
            if (std::find(ids.begin(), ids.end(), uint8_t(id)) == ids.end())
                ids.push_back(uint8_t(id));
        start = comma + 1;
    }
    return ids;
}

TBitmap ReadFramePicture(const std::string& path, int32_t width, int32_t height, const std::string& what)
{
    // Read here, not by Qt from the name, so that only a regular file is read (Qt would
    // wait on a named pipe) and a folder or device is named as what it is. The largest
    // frame, 16384 x 16384 as a PPM, is 768 MiB.
    const std::vector<uint8_t> bytes = ReadWholeFile(path, what, uint64_t(1) << 30);
    // fromRawData does not copy, so `bytes` must outlive the reader; both live until the function
    // returns. The reader picks the format from the content, not from the file name.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        throw EToolError(what + " " + path + " cannot be read: " + reader.errorString().toStdString());
    // A picture of any other size is refused, not scaled.
    if (image.width() != width || image.height() != height)
        throw EToolError(what + " " + path + " is " + std::to_string(image.width()) + "x" +
                         std::to_string(image.height()) + ", not the frame size " + std::to_string(width) + "x" +
                         std::to_string(height) + " ('quillane-album fit' makes a frame-sized picture)");
    return FromQImage(image);
}

void WritePng(const TBitmap& bitmap, const std::string& path)
{
    // The PNG is encoded fully in memory before any file is opened, so a failed encoding leaves
    // the path untouched. TAtomicFile then writes the bytes, and Commit makes the file appear.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!ToQImage(bitmap).save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode the PNG picture for " + path);
    TAtomicFile file(path, 0644, &TInterruptCleanup::Instance());
    file.Write(encoded.constData(), size_t(encoded.size()));
    file.Commit();
}
