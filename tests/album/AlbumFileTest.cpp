/*
 * Tests the album format from both ends: a writer builds album bytes from parts, and the reader,
 * the text converter and the browser take those bytes back, whole, cut short or corrupted. Most
 * tests build a known album with BuildAlbum, locate its parts through the header offset kept in
 * the trailer's first four bytes, change bytes in place with StoreU32, write the result to a
 * temporary folder and check whether it opened, read as no album, or failed with a message naming
 * the part and the file. Layout offsets such as header + 284 for the title's length are used
 * throughout.
 */
#include <gtest/gtest.h>

#include "AlbumReader.h"
#include "AlbumTestUtil.h"
#include "BundleFormat.h"
#include "AlbumText.h"
#include "JpegDecoder.h"
#include "uBrowser.h"

namespace {

// Inclusive on both ends; the counter is an int so that a range ending at 255 stops instead of
// wrapping.
std::vector<uint8_t> Range(uint8_t from, uint8_t to)
{
    std::vector<uint8_t> v;
    for (int i = from; i <= to; ++i)
        v.push_back(uint8_t(i));
    return v;
}

// Two photos of different sizes, MIDI-looking music, non-ASCII UTF-8 title bytes and distinct
// photo and effect orders, so any field read back from the wrong place shows up.
TAlbumParts SmallAlbum()
{
    TAlbumParts parts;
    parts.Program = FakeProgram();
    parts.Photos = {SolidJpeg(0xFFFF0000), SolidJpeg(0xFF00FF00, 8, 20)};
    parts.Music = {'M', 'T', 'h', 'd', 1, 2, 3, 4, 5, 6};
    // Interval 3000, three effects {4, 9, 0}, the orders and the music extension, all read back in
    // ReadsBackWhatWasWritten.
    parts.Header = MakeHeader(3000, {4, 9, 0}, poBackward, poRandom, ".mid");
    parts.Title = "Sommer \xC3\xA9t\xC3\xA9";
    parts.Description = "Two photos";
    return parts;
}

} // namespace

// Program of 10 bytes and 61 one-byte photos, so the header sits at 10 + 61 = 71 and every field
// position can be written out.
TEST(AlbumWriter, WritesTheWorkedHeaderAndTrailerBytes)
{
    TAlbumParts parts;
    parts.Program = FakeProgram(10);
    for (int i = 0; i < 61; ++i)
        parts.Photos.push_back({uint8_t(i)});
    // 35 effect ids, 1 to 35, so the count byte in the expected header is 0x23.
    parts.Header = MakeHeader(2000, Range(1, 35));
    const auto album = BuildAlbum(parts);
    // The trailer's first four bytes hold the header's offset, little-endian.
    const uint32_t headerOffset = LoadU32(album, album.size() - 8);
    EXPECT_EQ(headerOffset, 10u + 61u);
    // 0xD0, 0x07 is the interval 2000 stored little-endian (0x07D0); 0x23 is the effect count 35,
    // followed by the ids themselves.
    std::vector<uint8_t> expected = {0x00, 0x01, 0xD0, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x23};
    for (const uint8_t id : Range(1, 35))
        expected.push_back(id);
    // 23 fixed bytes, 35 ids and 221 zeros give 279; the last five bytes bring the header to 284.
    expected.resize(expected.size() + 221, 0);
    for (const uint8_t b : {0x01, 0x3D, 0x00, 0x00, 0x00})
        expected.push_back(b);
    ASSERT_EQ(expected.size(), 284u);
    EXPECT_EQ(std::vector<uint8_t>(album.begin() + headerOffset, album.begin() + headerOffset + 284), expected);
    // Empty title and description, then the table: photo 0 right behind the program.
    EXPECT_EQ(LoadU32(album, headerOffset + 284), 0u);
    EXPECT_EQ(LoadU32(album, headerOffset + 288), 0u);
    // The first table entry is offset 10 and size 1: photo 0 begins where the 10-byte program
    // ends.
    EXPECT_EQ(LoadU32(album, headerOffset + 292), 10u);
    EXPECT_EQ(LoadU32(album, headerOffset + 296), 1u);
    // Title length at 284 and description length at 288 leave the table at 292; 61 entries of 8
    // bytes plus the 8-byte trailer reach exactly the file's end.
    EXPECT_EQ(headerOffset + 292 + 61 * 8 + 8, album.size()); // the table ends where the trailer begins

    TAlbumParts big;
    // A one-megabyte program gives a header offset large enough to check all four bytes of its
    // encoding.
    big.Program.assign(1000000, 0x90);
    const auto bigAlbum = BuildAlbum(big);
    // 1000000 is 0x000F4240, stored little-endian as 40 42 0F 00, then the four magic bytes.
    EXPECT_EQ(std::vector<uint8_t>(bigAlbum.end() - 8, bigAlbum.end()),
              (std::vector<uint8_t>{0x40, 0x42, 0x0F, 0x00, 0xEE, 0xFF, 0xEE, 0xFF}));
}

TEST(AlbumWriter, RefusesWhatTheFormatCannotHold)
{
    // Only counts bytes, so gigabytes of album can be pushed through the writer without keeping
    // them.
    size_t written = 0;
    TAlbumWriter writer([&](const uint8_t*, size_t n) { written += n; });
    std::vector<uint8_t> chunk(1 << 20);
    // 4095 chunks of 1 MiB put the program at 4095 MiB, one MiB short of what 32-bit offsets
    // reach.
    for (int i = 0; i < 4095; ++i)
        writer.AppendProgram(chunk.data(), chunk.size());
    // One byte more than a MiB would end the photo past 4 GiB, so it is refused.
    EXPECT_THROW(writer.AddPhoto(chunk.data(), chunk.size() + 1), EAlbumError);
    // This photo ends 200 bytes below 4 GiB, but the 284-byte header, two 4-byte lengths, one
    // table entry and the trailer need 308, so Finish throws.
    writer.AddPhoto(chunk.data(), chunk.size() - 200); // fits, but the tail would not
    EXPECT_THROW(writer.Finish(MakeHeader(0, {}), "", ""), EAlbumError);

    TAlbumWriter many([](const uint8_t*, size_t) {});
    const uint8_t byte = 0;
    // 65535 photos is the most a 16-bit count holds; the next one is refused.
    for (int i = 0; i < 65535; ++i)
        many.AddPhoto(&byte, 1);
    EXPECT_THROW(many.AddPhoto(&byte, 1), EAlbumError);
}

TEST(AlbumReader, ReadsBackWhatWasWritten)
{
    TTempDir dir;
    const TAlbumParts parts = SmallAlbum();
    WriteBytes(dir / "a.bin", BuildAlbum(parts));
    // The file object stays alive so that music and photo bytes can be read back through ReadExact
    // at the offsets the reader reports.
    TAlbumFile file(dir / "a.bin");
    const TAlbumContents album = ReadAlbum(file);
    ASSERT_TRUE(album.Opened);
    EXPECT_EQ(album.Header.PhotoOrder, poBackward);
    EXPECT_EQ(int(album.Header.Interval), 3000);
    EXPECT_EQ(album.Header.EffectCount, 3);
    EXPECT_EQ(album.Header.Effects[1], 9);
    EXPECT_EQ(album.Header.EffectOrder, poRandom);
    EXPECT_EQ(int(album.Header.PhotoCount), 2);
    EXPECT_EQ(MusicExtOf(album.Header), ".mid");
    EXPECT_EQ(size_t(album.Header.MusicSize), parts.Music.size());
    EXPECT_EQ(file.ReadExact(album.Header.MusicOffset, album.Header.MusicSize, "music"), parts.Music);
    EXPECT_EQ(album.TitleBytes, parts.Title);
    EXPECT_EQ(album.DescriptionBytes, parts.Description);
    ASSERT_EQ(album.Photos.size(), 2u);
    // Photo 0 starts right after the program, as the writer lays it out.
    EXPECT_EQ(album.Photos[0].Offset, parts.Program.size());
    EXPECT_EQ(file.ReadExact(album.Photos[1].Offset, album.Photos[1].Size, "photo"), parts.Photos[1]);

    // Ten characters of extension with no NUL are used whole.
    TAlbumHeader h = MakeHeader(0, {}, poForward, poForward, ".abcdefghi");
    EXPECT_EQ(MusicExtOf(h), ".abcdefghi");
}

TEST(AlbumReader, LengthFieldsAndTheMagic)
{
    TTempDir dir;
    // Every case starts from a fresh copy of this album's bytes and changes one thing.
    TAlbumParts parts = SmallAlbum();
    const auto album = BuildAlbum(parts);
    const uint32_t headerOffset = LoadU32(album, album.size() - 8);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        bool opened;
        std::string title, description;
        bool error = false;
    } cases[] = {
        {"negative title length", [&](auto& b) {
             // Shift the rest so the description follows the four length bytes at once.
             const size_t at = headerOffset + 284;
             // Dropping the title bytes leaves the description's length directly after the title's
             // length field, where a reader that treats a negative length as empty looks next.
             b.erase(b.begin() + long(at + 4), b.begin() + long(at + 4 + parts.Title.size()));
             // -5 is taken as an empty title with no bytes behind it, so the description still
             // reads as "Two photos".
             StoreU32(b, at, uint32_t(-5));
         }, true, "", "Two photos"},
        {"magic off by one byte", [](auto& b) { b[b.size() - 1] = 0xFE; }, false, "", ""},
        // The magic is there but the title's length cannot be read: an error, not "no album".
        {"trailer only", [](auto& b) { b.erase(b.begin(), b.end() - 8); }, false, "", "", true},
        {"shorter than a trailer", [](auto& b) { b.resize(5); }, false, "", ""},
    };
    // A case with error set must throw EAlbumError; every other case must return, opened or not,
    // with the expected texts.
    for (const auto& c : cases) {
        auto bytes = album;
        c.change(bytes);
        WriteBytes(dir / "a.bin", bytes);
        TAlbumFile file(dir / "a.bin");
        TAlbumContents read;
        try {
            read = ReadAlbum(file);
        } catch (const EAlbumError& e) {
            EXPECT_TRUE(c.error) << c.name << ": " << e.what();
            continue;
        }
        EXPECT_FALSE(c.error) << c.name;
        EXPECT_EQ(read.Opened, c.opened) << c.name;
        EXPECT_EQ(read.TitleBytes, c.title) << c.name;
        EXPECT_EQ(read.DescriptionBytes, c.description) << c.name;
    }
}

// Text that is valid UTF-8 is kept as it is; anything else is converted byte by byte as
// Windows-1252, so a single bad sequence turns the whole string, e.g. "\xC0\xAF" becomes two
// two-byte characters.
TEST(AlbumText, Utf8StaysAndWindows1252IsConverted)
{
    struct Case {
        std::string stored, shown;
    } cases[] = {
        {"Plain ASCII", "Plain ASCII"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},        // UTF-8
        {"Caf\xE9 \x80 \x93\x96", "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C\xE2\x80\x93"}, // Windows-1252
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                                   // overlong UTF-8 is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},                   // nor is a surrogate
        {"end \xC3", "end \xC3\x83"},                                       // cut-short sequence
        {"", ""},
    };
    // Each stored string is compared with the UTF-8 the user would be shown.
    for (const auto& c : cases)
        EXPECT_EQ(AlbumTextToUtf8(c.stored), c.shown) << c.stored;
}

// Damaged albums: every outcome is either a working browser or a clear error, never a
// crash, a hang or an allocation larger than the file.
TEST(AlbumReader, EveryTruncationAndCorruptionIsHandled)
{
    TTempDir dir;
    // Points temporary files at the test's folder so extracted music stays inside it; unset again
    // at the end.
    setenv("TMPDIR", dir.Path().c_str(), 1);
    const auto album = BuildAlbum(SmallAlbum());
    const std::vector<uint8_t> trailer(album.end() - 8, album.end());
    auto exercise = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        WriteBytes(dir / "album.exe", bytes);
        try {
            // 20 and 10 are passed the same way in every browser test here; an album that fails to
            // open or to decode raises only EAlbumError or EJpegError.
            TAlbumBrowser browser(dir / "album.exe", 20, 10);
            if (!browser.Opened())
                return;
            // From -1 to PhotoCount, one past each end, so out-of-range indexes are exercised too.
            for (int32_t i = -1; i <= browser.PhotoCount(); ++i) {
                try {
                    browser.GoTo(i);
                    TBitmap thumb;
                    browser.GetThumbnail(i, &thumb);
                } catch (const EAlbumError&) {
                } catch (const EJpegError&) {
                }
                // Caps the loop at 42 pictures, as a corrupted count can claim thousands.
                if (i > 40)
                    break;
            }
            try {
                const std::string music = browser.ExtractMusic(dir / "album.exe");
                TAlbumBrowser::RemoveExtractedMusic(music);
            } catch (const EAlbumError&) {
            }
        } catch (const EAlbumError&) {
        } catch (const EJpegError&) {
        } catch (const std::exception& e) {
            // Any exception other than the album and JPEG errors counts as a failure, with the
            // damage named.
            ADD_FAILURE() << what << ": unexpected " << e.what();
        }
    };
    // Every prefix of the album from empty to whole, each one tried as is and again with the
    // original trailer put back.
    for (size_t cut = 0; cut <= album.size(); ++cut) {
        std::vector<uint8_t> bytes(album.begin(), album.begin() + long(cut));
        exercise(bytes, "cut at " + std::to_string(cut));
        // With the trailer back, the magic and header offset look valid while the bytes they point
        // at may be missing.
        bytes.insert(bytes.end(), trailer.begin(), trailer.end()); // the trailer survives
        exercise(bytes, "cut at " + std::to_string(cut) + " with trailer");
    }
    const uint32_t header = LoadU32(album, album.size() - 8);
    // The title's length follows the 284-byte header.
    const size_t title = header + 284;
    // Four bytes of length and the title bytes put the description's length here.
    const size_t description = title + 4 + SmallAlbum().Title.size();
    // The photo table follows the description's length and bytes.
    const size_t table = description + 4 + SmallAlbum().Description.size();
    struct Corruption {
        size_t at;
        uint32_t value;
        int bytes;
    } corruptions[] = {
        {album.size() - 8, 0xFFFFFFF0u, 4}, {album.size() - 8, header + 1, 4}, {album.size() - 8, 0, 4},
        {title, 0x7FFFFFFFu, 4},            {title, 0x80000000u, 4},          {description, 0xFFFFFF00u, 4},
        {description, 0x7FFFFFFFu, 4},      {header + 280, 0xFFFF, 2},         {header + 4, 0xFFFFFFF0u, 4},
        {header + 8, 0xFFFFFFFFu, 4},       {header + 22, 0xFF, 1},            {header + 1, 0xEE, 1},
        {header + 279, 0x77, 1},            {table, 0xFFFFFFF0u, 4},           {table + 4, 0xFFFFFFFFu, 4},
        {table + 4, 5, 4},                  {table + 8, 3, 4},                 {table + 12, 0, 4},
    };
    for (const auto& c : corruptions) {
        auto bytes = album;
        // Writes the value little-endian over the given number of bytes, one to four.
        for (int k = 0; k < c.bytes; ++k)
            bytes[c.at + size_t(k)] = uint8_t(c.value >> (8 * k));
        exercise(bytes, "corrupt at " + std::to_string(c.at));
    }
    unsetenv("TMPDIR");
}

// Huge or impossible sizes must be rejected from the file's real size, with a message naming the
// damaged part and the file.
TEST(AlbumReader, DamagedSizesGiveClearErrorsBeforeAnyAllocation)
{
    TTempDir dir;
    const auto album = BuildAlbum(SmallAlbum());
    const uint32_t header = LoadU32(album, album.size() - 8);
    struct Case {
        size_t at;
        uint32_t value;
        const char* message;
    } cases[] = {
        {header + 284, 0x7FFFFFFFu, "the title"},
        {album.size() - 8, 0xFFFFFFF0u, "the title's length"},
    };
    for (const auto& c : cases) {
        auto bytes = album;
        StoreU32(bytes, c.at, c.value);
        WriteBytes(dir / "a.exe", bytes);
        try {
            TAlbumBrowser browser(dir / "a.exe", 20, 10);
            ADD_FAILURE() << "opened with " << c.message << " damaged";
        } catch (const EAlbumError& e) {
            // The message names what was damaged, then the file below.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("a.exe"), std::string::npos) << e.what();
        }
    }
    // A photo whose size reaches past the end is refused when the album is opened.
    auto bytes = album;
    const size_t table = header + 284 + 4 + SmallAlbum().Title.size() + 4 + SmallAlbum().Description.size();
    StoreU32(bytes, table + 12, 0xFFFFFFF0u);
    WriteBytes(dir / "a.exe", bytes);
    try {
        TAlbumBrowser browser(dir / "a.exe", 20, 10);
        ADD_FAILURE() << "opened with a photo past the end";
    } catch (const EAlbumError& e) {
        // 0xFFFFFFF0 is 4294967280; the message gives the photo's number, size and offset.
        EXPECT_NE(std::string(e.what()).find("photo 1 (4294967280 bytes at offset"), std::string::npos) << e.what();
    }
    // A file that does not exist is an album error too, not some other exception.
    EXPECT_THROW(TAlbumBrowser(dir / "missing.exe", 20, 10), EAlbumError);
}

namespace {

// What ReadAlbum makes of a file: opened, no album, or an error saying `message`.
struct TReadOutcome {
    bool opened = false;
    std::string error;
};

// Writes the bytes to album.bin and reports whether ReadAlbum opened them or the text of the
// EAlbumError it threw.
TReadOutcome ReadOutcome(const TTempDir& dir, const std::vector<uint8_t>& bytes)
{
    WriteBytes(dir / "album.bin", bytes);
    try {
        return {ReadAlbum(TAlbumFile(dir / "album.bin")).Opened, {}};
    } catch (const EAlbumError& e) {
        return {false, e.what()};
    }
}

// The small album behind a player of 1000 bytes.
TAlbumParts SmallAlbumBehindAPlayer()
{
    TAlbumParts parts = SmallAlbum();
    // A program of 1000 bytes, so offsets below 1000 lie inside the player.
    parts.Program = ElfProgram(1000);
    return parts;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size));
}

} // namespace

// A player followed by anything but a whole album is an album cut short (a download or
// copy that stopped), not a player without an album; a file that is no player keeps
// telling "no album" by the trailer's magic alone.
TEST(AlbumReader, AnAlbumCutShortBehindAPlayerIsIncomplete)
{
    TTempDir dir;
    const TAlbumParts parts = SmallAlbumBehindAPlayer();
    const std::vector<uint8_t> album = BuildAlbum(parts);
    const size_t header = LoadU32(album, album.size() - 8);
    std::vector<uint8_t> portable = ElfProgram(1000);
    // A player followed by a bundle header and 700 bytes of 0x42, which the header's compressed
    // size claims, so the reader can tell where this longer program ends.
    portable.resize(1000 + bundle::kHeaderSize + 700, 0x42);
    bundle::THeader bundleHeader;
    bundleHeader.compressedSize = 700;
    bundle::WriteHeader(bundleHeader, portable.data() + 1000);
    TAlbumParts portableParts = parts;
    portableParts.Program = portable;
    const std::vector<uint8_t> portableAlbum = BuildAlbum(portableParts);
    // Appends the intact album's trailer to a cut file.
    auto withTrailer = [&](std::vector<uint8_t> b) {
        b.insert(b.end(), album.end() - 8, album.end());
        return b;
    };
    const char* incomplete = "is incomplete or damaged";
    struct TCase {
        const char* what;
        std::vector<uint8_t> file;
        bool opened;
        const char* error; // "" for none
    };
    // Each file is read as opened, no album, or incomplete; only the two bare players and the file
    // with no player give no album without an error.
    const TCase cases[] = {
        {"the whole album", album, true, ""},
        {"the bare player", parts.Program, false, ""},
        {"cut in the first photo", Cut(album, 1100), false, incomplete},
        {"cut in the music", Cut(album, header - 4), false, incomplete},
        {"cut in the header", Cut(album, header + 100), false, incomplete},
        {"cut in the photo table", Cut(album, album.size() - 12), false, incomplete},
        {"cut in the trailer", Cut(album, album.size() - 3), false, incomplete},
        {"cut in the photos, trailer kept", withTrailer(Cut(album, 1100)), false, incomplete},
        {"cut in the player", Cut(album, 900), false, incomplete},
        {"a few bytes behind the player", Cut(album, 1004), false, incomplete},
        {"the whole portable album", portableAlbum, true, ""},
        {"the bare portable player", portable, false, ""},
        {"a portable album cut in its photos", Cut(portableAlbum, portable.size() + 50), false, incomplete},
        {"a portable album cut in its bundle", Cut(portableAlbum, 1200), false, incomplete},
        {"no player, cut in the photos", Cut(BuildAlbum(SmallAlbum()), 150), false, ""},
    };
    for (const TCase& c : cases) {
        const TReadOutcome r = ReadOutcome(dir, c.file);
        EXPECT_EQ(r.opened, c.opened) << c.what;
        // An empty expected error means ReadAlbum must not have thrown at all.
        if (*c.error == 0) {
            EXPECT_EQ(r.error, "") << c.what;
            continue;
        }
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        // The message also carries the file's path.
        EXPECT_NE(r.error.find(dir / "album.bin"), std::string::npos) << c.what << ": " << r.error;
    }
}

// Photos that reach outside the bytes between the program and the header, or share
// bytes, are refused on opening. The crafted album of 65535 photos
// that each span the whole file is refused at its first photo.
TEST(AlbumReader, PhotosOutsideTheirPlaceOrSharingBytesAreRefused)
{
    TTempDir dir;
    const TAlbumParts parts = SmallAlbumBehindAPlayer();
    const std::vector<uint8_t> album = BuildAlbum(parts);
    const size_t header = LoadU32(album, album.size() - 8);
    // Two photos, so their table is the 16 bytes just before the 8-byte trailer.
    const size_t table = album.size() - 8 - 2 * 8;
    const uint32_t photo0 = LoadU32(album, table), photo1 = LoadU32(album, table + 8);
    auto entry = [&](size_t at, uint32_t offset, uint32_t size) {
        std::vector<uint8_t> b = album;
        StoreU32(b, at, offset);
        StoreU32(b, at + 4, size);
        return b;
    };
    // The largest album a 16-bit count allows, every photo spanning the whole file.
    TAlbumParts crafted;
    crafted.Program = ElfProgram(1000);
    // Empty photos keep the writer's album small; the table is then rewritten so each entry spans
    // the whole file from offset 0.
    crafted.Photos.assign(65535, std::vector<uint8_t>{});
    std::vector<uint8_t> spanning = BuildAlbum(crafted);
    for (size_t i = 0; i < 65535; ++i) {
        // Entry i lies i * 8 bytes into the 65535-entry table in front of the trailer.
        StoreU32(spanning, spanning.size() - 8 - 65535 * 8 + i * 8, 0);
        StoreU32(spanning, spanning.size() - 8 - 65535 * 8 + i * 8 + 4, uint32_t(spanning.size()));
    }
    struct TCase {
        const char* what;
        std::vector<uint8_t> file;
        std::string error;
    };
    // Photos must lie between the program's end and the header and must not overlap each other;
    // the music at header + 4 is checked less strictly.
    const TCase cases[] = {
        {"as written", album, ""},
        {"photo 1 over photo 0", entry(table + 8, photo0 + 10, 30), "photo 1 (30 bytes at offset " + std::to_string(photo0 + 10) + ") shares bytes with photo 0"},
        {"photo 0 given twice", entry(table + 8, photo0, photo1 - photo0), "photo 1 (" + std::to_string(photo1 - photo0) + " bytes at offset " + std::to_string(photo0) + ") shares bytes with photo 0"},
        {"photo 1 into the header", entry(table + 8, uint32_t(header - 10), 20), "photo 1 (20 bytes at offset " + std::to_string(header - 10) + ") lies outside"},
        {"photo 1 into the table", entry(table + 8, uint32_t(table), 8), "photo 1 (8 bytes at offset " + std::to_string(table) + ") lies outside"},
        {"photo 0 in the player", entry(table, 500, 100), "photo 0 (100 bytes at offset 500) lies outside"},
        // The music is read as it is: damage to it leaves the photos playing.
        {"the music over photo 1", entry(header + 4, photo1, 10), ""},
        {"65535 photos spanning the file", spanning, "photo 0 (" + std::to_string(spanning.size()) + " bytes at offset 0) lies outside"},
    };
    for (const TCase& c : cases) {
        const TReadOutcome r = ReadOutcome(dir, c.file);
        // An album opens exactly when no error is expected.
        EXPECT_EQ(r.opened, c.error.empty()) << c.what;
        if (c.error.empty())
            EXPECT_EQ(r.error, "") << c.what;
        else
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
}

// A negative title length stands for an empty title with nothing after its length; when
// the rest then makes no sense, the error names the title's length, not the description.
TEST(AlbumReader, ANegativeTitleLengthThatBreaksTheRestIsNamed)
{
    TTempDir dir;
    const std::vector<uint8_t> album = BuildAlbum(SmallAlbum());
    const size_t title = LoadU32(album, album.size() - 8) + 284;
    std::vector<uint8_t> bytes = album;
    // Unlike the case that removed the title bytes, these stay in place, so the description's
    // length is read from inside the title and the rest no longer fits.
    StoreU32(bytes, title, uint32_t(-1));
    const TReadOutcome r = ReadOutcome(dir, bytes);
    EXPECT_FALSE(r.opened);
    // The message gives the length as the signed value it was read as.
    EXPECT_NE(r.error.find("damaged: the title's length is negative (-1)"), std::string::npos) << r.error;
}
