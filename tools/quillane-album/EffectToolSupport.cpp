/*
 * Parses the frame and preview commands' arguments and writes PNG files. ParseNumber does the
 * range-checked number parsing that ParseSize and ParseIdList build on. Each function reports bad
 * text with TUsageError, quoting the text it refused. WritePng goes through QSaveFile, so a
 * failure leaves no partial file at the path.
 */
#include "EffectToolSupport.h"

#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "QtBitmap.h"

int64_t ParseNumber(const std::string& text, int64_t lo, int64_t hi, const char* what)
{
    errno = 0;
    char* end = nullptr;
    // strtoll reads base 10. The checks refuse empty text, trailing characters, overflow (errno)
    // and values outside lo..hi. strtoll itself accepts a leading sign and whitespace.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        throw TUsageError(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", not \"" + text + "\"");
    return v;
}

void ParseSize(const std::string& text, int32_t& width, int32_t& height)
{
    // The first 'x' splits the text. For example, "1920x1080" gives 1920 and 1080, while "1920x"
    // fails because the height is empty.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        throw TUsageError("--size must be WIDTHxHEIGHT, like 1920x1080, not \"" + text + "\"");
    width = int32_t(ParseNumber(text.substr(0, x), 1, 16384, "the width of --size"));
    height = int32_t(ParseNumber(text.substr(x + 1), 1, 16384, "the height of --size"));
}

std::vector<uint8_t> ParseIdList(const std::string& text)
{
    std::vector<uint8_t> ids;
    size_t pos = 0;
    // Using <= makes a trailing comma or empty text produce an empty item, which ParseNumber
    // refuses.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
        // The first dash splits a range, so "-5" fails on an empty first number.
        const size_t dash = item.find('-');
        int64_t first, last;
        if (dash == std::string::npos) {
            first = last = ParseNumber(item, 1, 35, "a transition id");
        } else {
            first = ParseNumber(item.substr(0, dash), 1, 35, "a transition id");
            last = ParseNumber(item.substr(dash + 1), 1, 35, "a transition id");
            if (last < first)
                throw TUsageError("the range \"" + item + "\" runs backwards");
        }
        // Repeats are dropped and the first position is kept. For example, "5,3-6" gives 5, 3, 4,
        // 6.
        for (int64_t id = first; id <= last; ++id)
            if (std::find(ids.begin(), ids.end(), uint8_t(id)) == ids.end())
                ids.push_back(uint8_t(id));
        pos = comma + 1;
    }
    return ids;
}

void WritePng(const TBitmap& bitmap, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    // cancelWriting discards the temporary file, so nothing is renamed into place.
    if (!ToQImage(bitmap).save(&file, "PNG")) {
        file.cancelWriting();
        throw std::runtime_error("cannot write " + path.toStdString() + ": PNG encoding failed");
    }
    // commit is what moves the finished file onto path, and it can still fail here.
    if (!file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}
