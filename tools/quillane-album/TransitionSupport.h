#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"

// Shared by the frame and preview subcommands; errors the user can fix are EToolError.

// "WxH", each side 1 to 16384.
void ParseSize(const std::string& text, int32_t& width, int32_t& height);
// "1-35" or "3,5,12-20": transition ids 1..35 in the order given, without repeats.
std::vector<uint8_t> ParseIdList(const std::string& text);
// Reads a picture that must be exactly width x height (a frame of that screen).
TBitmap ReadFramePicture(const std::string& path, int32_t width, int32_t height, const std::string& what);
// Writes the bitmap as a PNG that appears whole or not at all.
void WritePng(const TBitmap& bitmap, const std::string& path);
