#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Reading the regular files a program is given (photos, music, players). Every error is
// EFileError naming `what` and the path, like "photo a.jpg: No such file or directory";
// nothing here keeps state or touches the process beyond the descriptors it opens.
// Every read goes through OpenRegularFile, the one place that decides which files are
// read at all: a regular file of at most `maxBytes` (a limit far above any real file of
// its kind, so that a mistaken argument is refused before it is read). Nothing here
// waits for another program: a named pipe is refused without waiting for a writer.

// Opens a regular file for reading: its descriptor (the caller closes it) and its size
// in `size`. A folder, a device, a named pipe or a socket is refused with what it is,
// a file larger than maxBytes with its size.
int OpenRegularFile(const std::string& path, const std::string& what, uint64_t maxBytes, size_t& size);
// Reads exactly n bytes at offset of an open file (a file that shrank meanwhile fails).
void ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path);

// Reads a regular file whole into the memory that `place` gives for its size.
void ReadFileInto(const std::string& path, const std::string& what, uint64_t maxBytes,
                  const std::function<uint8_t*(size_t)>& place);
std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& what, uint64_t maxBytes);
// The first min(size, headBytes) bytes of a regular file, its size in `size`: enough to
// tell what it holds without reading the rest.
std::vector<uint8_t> ReadFileStart(const std::string& path, const std::string& what, uint64_t maxBytes,
                                   size_t headBytes, uint64_t& size);
// The size of a regular file, without opening it.
uint64_t FileSize(const std::string& path, const std::string& what, uint64_t maxBytes);

// What a file that is not a regular one is, in words: "a folder", "a named pipe
// (FIFO)", "a device", "a socket"; "a regular file" for one.
const char* FileTypeName(mode_t mode);
