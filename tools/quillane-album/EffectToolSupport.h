#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bitmap.h"

// Shared by the frame and preview subcommands.

// A wrong argument or input: the message names the culprit; exit status 2.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "WxH", each side 1 to 16384.
void ParseSize(const std::string& text, int32_t& width, int32_t& height);
// A whole number in lo..hi, named `what` in the message.
int64_t ParseNumber(const std::string& text, int64_t lo, int64_t hi, const char* what);
// "1-35" or "3,5,12-20": transition ids 1..35, in the order given, without repeats.
std::vector<uint8_t> ParseIdList(const std::string& text);
// Writes the bitmap as a PNG through a temporary file renamed into place, so a failed
// write leaves no half-written file. Throws std::runtime_error with the reason.
void WritePng(const TBitmap& bitmap, const QString& path);
