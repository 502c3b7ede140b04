#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whether the name is a regular file (not missing, not a directory or a device).
bool IsRegularFile(const std::string& name);

// Reads at most `max` bytes from the start of the file into `data`, grown as the file
// goes, so a small file never costs the whole limit in memory; false when it cannot be
// opened or read.
bool ReadFileHead(const std::string& name, std::vector<uint8_t>& data, size_t max);
