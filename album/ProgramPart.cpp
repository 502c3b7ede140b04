/*
 * Measures the program part in front of an album from the file's own bytes, read through the
 * callback: the ELF image's end, then a bundle header there, the bundle's compressed body and each
 * piece chained after it. Each sum is checked against uint64 overflow first; where it would
 * overflow, End is the largest uint64, so the program counts as reaching past the file.
 */
#include "ProgramPart.h"

#include <cstring>
#include <limits>

#include "BundleFormat.h"

TProgramPart FindProgramPart(const TReadAt& read)
{
    uint8_t ident[6];
    // Bytes 4 and 5 of the ELF identification must say 64-bit and little-endian; anything else is
    // reported as no program at all (Known false).
    if (!read(0, ident, sizeof ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[4] != 2 || ident[5] != 1)
        return {};
    constexpr uint64_t past = std::numeric_limits<uint64_t>::max();
    const uint64_t elfEnd = bundle::ElfImageEnd(read);
    if (elfEnd == 0)
        return {true, past}; // its header or tables lie past the file's end
    uint8_t raw[bundle::kHeaderSize];
    bundle::THeader header;
    if (!read(elfEnd, raw, sizeof raw) || !bundle::ReadHeader(raw, header))
        return {true, elfEnd};
    const uint64_t bundleStart = elfEnd + bundle::kHeaderSize;
    if (header.compressedSize > past - bundleStart)
        return {true, past};
    // The pieces that follow the bundle belong to the program too.
    uint64_t end = bundleStart + header.compressedSize;
    uint8_t pieceRaw[bundle::kPieceHeaderSize];
    bundle::TPiece piece;
    // The chain ends at the first offset where no piece header can be read or one does not parse;
    // that offset is the program's end.
    while (read(end, pieceRaw, sizeof pieceRaw) && bundle::ReadPieceHeader(pieceRaw, piece)) {
        const uint64_t dataStart = end + bundle::kPieceHeaderSize;
        if (piece.header.compressedSize > past - dataStart)
            return {true, past};
        end = dataStart + piece.header.compressedSize;
    }
    return {true, end};
}
