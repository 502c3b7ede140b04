#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reading the regular files a program is given (photos, music, players). Every error is
// EFileError naming `what` and the path, like "photo a.jpg: No such file or directory";
// nothing here keeps state or touches the process beyond the descriptors it opens.
// Every read goes through OpenRegularFile, the one place that decides which files are
// read at all.

// Opens a regular file for reading: its descriptor (the caller closes it) and its size
// in `size`. A folder or a device is refused.
int OpenRegularFile(const std::string& path, const std::string& what, size_t& size);
// Reads exactly n bytes at offset of an open file (a file that shrank meanwhile fails).
void ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path);

// Reads a regular file whole into the memory that `place` gives for its size.
void ReadFileInto(const std::string& path, const std::string& what, const std::function<uint8_t*(size_t)>& place);
std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& what);
// The size of a regular file, without opening it.
uint64_t FileSize(const std::string& path, const std::string& what);
