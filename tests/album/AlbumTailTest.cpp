/*
 * Checks two file measurements: ClassifyAlbumTail, which sorts the bytes after a bundle into no
 * album, a whole album or one cut short from the file size and the file's last eight bytes, and
 * FindProgramPart, which finds where the program in front of an album ends. FindProgramPart gets
 * its bytes only through a read callback over an in-memory file, so every cut or oversized case is
 * a file the callback cannot fully serve.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "AlbumTail.h"
#include "AlbumTestUtil.h"
#include "BundleFormat.h"
#include "ProgramPart.h"

namespace {

// The last eight bytes of a file: the header's offset, then the album magic (or not).
struct TLast8 {
    uint8_t bytes[8];
    // Both values go in little-endian, offset first: an offset of 1000 (0x3E8) becomes E8 03 00
    // 00, then the magic's four bytes.
    TLast8(uint32_t headerOffset, uint32_t magic)
    {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = uint8_t(headerOffset >> (8 * i));
            bytes[4 + i] = uint8_t(magic >> (8 * i));
        }
    }
};

TEST(AlbumTail, TellsTheBarePlayerAWholeAlbumAndOneCutShort)
{
    // A bundle ending at 1000; the smallest album after it is one header (284 bytes),
    // the title's and the description's lengths and the trailer: 300 bytes.
    const uint64_t bundleEnd = 1000;
    const uint32_t magic = 0xFFEEFFEE;
    struct TCase {
        const char* what;
        uint64_t fileSize;
        TLast8 last8;
        TAlbumTail tail;
    };
    // The smallest album is 300 bytes, so a header must start at or after bundleEnd and at least
    // 300 bytes before the end. A 90000-byte file allows headers from 1000 to 89700: 999 falls
    // inside the bundle, and 89701 leaves 299. A 1299-byte file has only 299 bytes after the
    // bundle.
    const TCase cases[] = {
        {"nothing after the bundle", 1000, {0, 0}, TAlbumTail::kNone},
        {"cut in the bundle", 900, {0, 0}, TAlbumTail::kIncomplete},
        {"a header right after the bundle", 1300, {1000, magic}, TAlbumTail::kAlbum},
        {"photos, then the header", 90000, {80000, magic}, TAlbumTail::kAlbum},
        {"cut in the photos (no trailer at the end)", 50000, {0x12345678, 0x9abcdef0}, TAlbumTail::kIncomplete},
        {"a trailer naming a header in the bundle", 90000, {999, magic}, TAlbumTail::kIncomplete},
        {"a trailer naming a header too near the end", 90000, {89701, magic}, TAlbumTail::kIncomplete},
        {"a trailer naming a header past the end", 90000, {95000, magic}, TAlbumTail::kIncomplete},
        {"too little after the bundle for any album", 1299, {1000, magic}, TAlbumTail::kIncomplete},
        {"a few bytes after the bundle", 1004, {0, 0}, TAlbumTail::kIncomplete},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClassifyAlbumTail(c.fileSize, bundleEnd, c.last8.bytes), c.tail) << c.what;
}

// Where the program in front of an album ends: an ELF image's end, a portable player's
// bundle behind it, or not known at all for a file that is no ELF program.
TEST(ProgramPart, EndsWhereTheElfImageAndItsBundleEnd)
{
    const std::vector<uint8_t> elf = ElfProgram(1000);
    // Appends a bundle header claiming `compressed` bytes, then `present` filler bytes; with fewer
    // present than claimed the bundle is cut short.
    auto withBundle = [&](uint64_t compressed, size_t present) {
        std::vector<uint8_t> b = elf;
        b.resize(elf.size() + bundle::kHeaderSize);
        bundle::THeader h;
        h.compressedSize = compressed;
        bundle::WriteHeader(h, b.data() + elf.size());
        b.resize(b.size() + present, 0x5A);
        return b;
    };
    // Album-like filler after the program, which must not move the end.
    auto followedBy = [](std::vector<uint8_t> b, size_t n) {
        b.resize(b.size() + n, 0xD8);
        return b;
    };
    // A piece (the soundfont) after the bundle: its header, then `present` of its bytes.
    auto withPiece = [](std::vector<uint8_t> b, uint64_t compressed, size_t present) {
        const size_t at = b.size();
        b.resize(at + bundle::kPieceHeaderSize);
        bundle::TPiece piece;
        piece.header.compressedSize = compressed;
        bundle::WritePieceHeader(piece, b.data() + at);
        b.resize(b.size() + present, 0x6B);
        return b;
    };
    // Used to cut one byte from a piece header, so that piece is not counted and the end stays at
    // the bundle's.
    auto cutBy = [](std::vector<uint8_t> b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    std::vector<uint8_t> elf32 = elf;
    // Byte 4 is the ELF class; 1 marks a 32-bit file, which is expected to be unknown.
    elf32[4] = 1;
    // The end expected when the file looks like an ELF program but its parts run past the readable
    // bytes or their sizes overflow.
    constexpr uint64_t past = ~uint64_t(0);
    struct TCase {
        const char* what;
        std::vector<uint8_t> file;
        bool known;
        uint64_t end;
    };
    // The expected ends count 32 bytes for the bundle header and 40 for each piece header. A
    // bundle or piece cut in its data still ends where its claimed size says: 300 is counted with
    // only 10 bytes present.
    const TCase cases[] = {
        {"a bare player", elf, true, 1000},
        {"a player and an album", followedBy(elf, 5000), true, 1000},
        {"cut in the section table", std::vector<uint8_t>(elf.begin(), elf.end() - 10), true, past},
        {"cut in the ELF header", std::vector<uint8_t>(elf.begin(), elf.begin() + 40), true, past},
        {"a portable player", withBundle(500, 500), true, 1000 + 32 + 500},
        {"a portable player and an album", followedBy(withBundle(500, 500), 5000), true, 1000 + 32 + 500},
        {"a portable player cut in its bundle", withBundle(500, 100), true, 1000 + 32 + 500},
        {"a bundle too large to be", withBundle(past - 20, 0), true, past},
        {"a portable player with a piece", withPiece(withBundle(500, 500), 300, 300), true, 1000 + 32 + 500 + 40 + 300},
        {"two pieces and an album", followedBy(withPiece(withPiece(withBundle(500, 500), 300, 300), 7, 7), 5000), true,
         1000 + 32 + 500 + 40 + 300 + 40 + 7},
        {"cut in a piece", withPiece(withBundle(500, 500), 300, 10), true, 1000 + 32 + 500 + 40 + 300},
        {"cut in a piece's header", cutBy(withPiece(withBundle(500, 500), 0, 0), 1), true, 1000 + 32 + 500},
        {"a piece too large to be", withPiece(withBundle(500, 500), past - 20, 0), true, past},
        {"no ELF file", FakeProgram(1000), false, 0},
        {"a 32-bit ELF file", elf32, false, 0},
        {"empty", {}, false, 0},
    };
    for (const TCase& c : cases) {
        const TProgramPart part = FindProgramPart([&c](uint64_t at, void* buffer, size_t n) {
            // Rejects any read not wholly inside the file. The check `n > size - at` runs only
            // after `at <= size` has been confirmed, so the subtraction cannot wrap, and no `at +
            // n` sum is formed that could overflow.
            if (at > c.file.size() || n > c.file.size() - at)
                return false;
            std::copy_n(c.file.begin() + long(at), n, static_cast<uint8_t*>(buffer));
            return true;
        });
        EXPECT_EQ(part.Known, c.known) << c.what;
        EXPECT_EQ(part.End, c.end) << c.what;
    }
}

} // namespace
