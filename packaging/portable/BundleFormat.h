#pragma once
// The portable player's layout: the static launcher (an ELF file), then a bundle
// header, then the zstd-compressed bundle, then the album as for the plain player.
// The launcher finds the header where its own ELF image ends, so nothing has to be
// patched into it, and the album trailer keeps the last eight bytes of the file.
//
// The decompressed bundle is a list of entries, each
//   u8 kind ('d' directory, 'f' file), u32 mode, u32 path length, u64 data length,
//   the relative path, the data (a file's bytes; nothing for a directory)
// ended by one entry of kind 0. All integers little-endian. Symbolic links are not
// carried: the bundle holds every library under the name the loader asks for.
//
// Pieces may follow the bundle, before the album: each a piece header (kPieceMagic,
// then the piece's role, then a bundle header's three numbers) and a bundle of its own
// that is unpacked into a cache entry of its own. A piece carries what only some albums
// need (the soundfont, for MIDI music): an album maker leaves out the pieces its album
// does not need, and every album of a build still shares the main bundle's entry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Xxh64.h"

namespace bundle {

constexpr char kMagic[8] = {'Q', 'L', 'B', 'U', 'N', 'D', 'L', '1'};
constexpr size_t kHeaderSize = 32;

struct THeader {
    uint64_t compressedSize = 0; // bytes of zstd data right after the header
    uint64_t rawSize = 0;        // bytes of the entry list once decompressed
    uint64_t hash = 0;           // XXH64 of the compressed bytes: names the cache entry
};

constexpr char kPieceMagic[8] = {'Q', 'L', 'P', 'I', 'E', 'C', 'E', '1'};
constexpr size_t kPieceHeaderSize = 40;

// What a piece is for: which albums carry it.
enum class TPieceRole : uint64_t {
    MidiMusic = 1, // the soundfont: albums whose music is MIDI
};

inline void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline uint64_t GetU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline void WriteHeader(const THeader& h, uint8_t out[kHeaderSize])
{
    std::memcpy(out, kMagic, 8);
    PutU64(out + 8, h.compressedSize);
    PutU64(out + 16, h.rawSize);
    PutU64(out + 24, h.hash);
}

inline bool ReadHeader(const uint8_t in[kHeaderSize], THeader& h)
{
    if (std::memcmp(in, kMagic, 8) != 0)
        return false;
    h.compressedSize = GetU64(in + 8);
    h.rawSize = GetU64(in + 16);
    h.hash = GetU64(in + 24);
    return true;
}

struct TPiece {
    TPieceRole role = TPieceRole::MidiMusic;
    THeader header;
};

inline void WritePieceHeader(const TPiece& piece, uint8_t out[kPieceHeaderSize])
{
    std::memcpy(out, kPieceMagic, 8);
    PutU64(out + 8, uint64_t(piece.role));
    PutU64(out + 16, piece.header.compressedSize);
    PutU64(out + 24, piece.header.rawSize);
    PutU64(out + 32, piece.header.hash);
}

inline bool ReadPieceHeader(const uint8_t in[kPieceHeaderSize], TPiece& piece)
{
    if (std::memcmp(in, kPieceMagic, 8) != 0)
        return false;
    piece.role = TPieceRole(GetU64(in + 8));
    piece.header.compressedSize = GetU64(in + 16);
    piece.header.rawSize = GetU64(in + 24);
    piece.header.hash = GetU64(in + 32);
    return true;
}

// The header for `size` bytes of compressed entries that decompress to `rawSize`.
inline THeader HeaderFor(const void* packed, size_t size, uint64_t rawSize)
{
    THeader h;
    h.compressedSize = size;
    h.rawSize = rawSize;
    h.hash = portable::Xxh64(packed, size);
    return h;
}

// Where an ELF64 file's own bytes end: past its section header table, its sections
// and its segments, whichever lies last. `head` holds at least the ELF header; the
// tables are read through `read(offset, buffer, size)`, which returns false when the
// file is too short. Returns 0 when the file is no ELF64 little-endian file.
template <class Read>
uint64_t ElfImageEnd(Read read)
{
    uint8_t eh[64];
    if (!read(0, eh, sizeof eh) || std::memcmp(eh, "\x7f" "ELF", 4) != 0 || eh[4] != 2 || eh[5] != 1)
        return 0;
    auto u16 = [](const uint8_t* p) { return uint64_t(p[0]) | uint64_t(p[1]) << 8; };
    const uint64_t phoff = GetU64(eh + 32), shoff = GetU64(eh + 40);
    const uint64_t phentsize = u16(eh + 54), phnum = u16(eh + 56);
    const uint64_t shentsize = u16(eh + 58), shnum = u16(eh + 60);
    uint64_t end = 64;
    auto grow = [&end](uint64_t e) { end = e > end ? e : end; };
    grow(phoff + phentsize * phnum);
    grow(shoff + shentsize * shnum);
    uint8_t entry[64];
    for (uint64_t i = 0; i < phnum && phentsize >= 56 && phentsize <= 64; ++i) {
        if (!read(phoff + i * phentsize, entry, size_t(phentsize)))
            return 0;
        grow(GetU64(entry + 8) + GetU64(entry + 32)); // p_offset + p_filesz
    }
    for (uint64_t i = 0; i < shnum && shentsize == 64; ++i) {
        if (!read(shoff + i * shentsize, entry, 64))
            return 0;
        const uint32_t type = uint32_t(entry[4]) | uint32_t(entry[5]) << 8 | uint32_t(entry[6]) << 16 |
                              uint32_t(entry[7]) << 24;
        if (type != 8) // SHT_NOBITS takes no room in the file
            grow(GetU64(entry + 24) + GetU64(entry + 32));
    }
    return end;
}

// A piece found in a portable player: its role and bundle header, and where its
// header starts and its bundle ends in the file.
struct TPieceAt {
    TPiece piece;
    uint64_t start = 0, end = 0;
};

// The layout of a portable player file: where its main bundle's header is, the header,
// and the pieces after it, read through `read` as for ElfImageEnd. `fileSize` bounds
// every part. Returns false when the file carries no bundle or a part reaches past
// the file; whatever follows the last piece (an album) is not looked at beyond the
// eight bytes that tell that no piece starts there.
struct TPortableLayout {
    uint64_t bundleAt = 0; // the main bundle's header
    THeader header;
    std::vector<TPieceAt> pieces;
    uint64_t End() const { return pieces.empty() ? MainEnd() : pieces.back().end; }
    uint64_t MainEnd() const { return bundleAt + kHeaderSize + header.compressedSize; }
};

template <class Read>
bool ReadPortableLayout(Read read, uint64_t fileSize, TPortableLayout& layout)
{
    layout = TPortableLayout{};
    layout.bundleAt = ElfImageEnd(read);
    uint8_t raw[kPieceHeaderSize];
    if (layout.bundleAt == 0 || layout.bundleAt > fileSize || fileSize - layout.bundleAt < kHeaderSize ||
        !read(layout.bundleAt, raw, kHeaderSize) || !ReadHeader(raw, layout.header) ||
        layout.header.compressedSize > fileSize - layout.bundleAt - kHeaderSize)
        return false;
    uint64_t at = layout.MainEnd();
    while (fileSize - at >= kPieceHeaderSize && read(at, raw, kPieceHeaderSize)) {
        TPieceAt p;
        if (!ReadPieceHeader(raw, p.piece))
            break;
        if (p.piece.header.compressedSize > fileSize - at - kPieceHeaderSize)
            return false;
        p.start = at;
        p.end = at + kPieceHeaderSize + p.piece.header.compressedSize;
        layout.pieces.push_back(p);
        at = p.end;
    }
    return true;
}

} // namespace bundle
