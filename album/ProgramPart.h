#pragma once
// Where the program part in front of an album ends, as the file itself tells it: the end
// of its ELF image (our players are 64-bit little-endian ELF programs) and, when a
// portable player's bundle follows that, the end of the bundle and of the pieces after it.
#include <cstddef>
#include <cstdint>
#include <functional>

struct TProgramPart {
    bool Known = false; // false: no ELF file, so no program we can measure
    uint64_t End = 0;   // may lie past the file's end: the file is cut inside the program
};

// `read(offset, buffer, size)` fills the buffer, or returns false when the file holds
// fewer bytes there.
using TReadAt = std::function<bool(uint64_t offset, void* buffer, size_t size)>;
TProgramPart FindProgramPart(const TReadAt& read);
