// Writes the fuzzer's seed corpus: small albums made with the album writer, covering
// what the reader and decoder meet — colour, grayscale, CMYK and progressive photos,
// an empty photo entry, music, long and empty texts, every play order, show sections
// with every kind of field, behind a plain
// player, a portable one and a program the reader cannot measure.
// Usage: make-fuzz-seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AlbumWriter.h"
#include "TestJpeg.h"

namespace {

std::vector<uint8_t> Photo(int w, int h, testjpeg::TKind kind, bool progressive = false)
{
    TBitmap b;
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Scanline(y)[x] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x40u;
    return testjpeg::Encode(b, kind, 75, progressive);
}

void Write(const std::string& dir, const std::string& name, const TAlbumParts& parts)
{
    const std::vector<uint8_t> bytes = BuildAlbum(parts);
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The smallest player the reader can measure: a 64-bit little-endian ELF header
    // with no tables, so its image ends after 64 bytes.
    std::vector<uint8_t> program(64, 0);
    for (size_t i = 0; i < 7; ++i)
        program[i] = "\x7F" "ELF\2\1\1"[i];
    program[52] = 64; // e_ehsize

    TAlbumParts basic;
    basic.Program = program;
    basic.Photos = {Photo(16, 12, testjpeg::TKind::Rgb), Photo(9, 17, testjpeg::TKind::Gray)};
    basic.Header = MakeHeader(1000, {1, 2, 35});
    basic.Title = "Seed";
    basic.Description = "Two photos";
    Write(dir, "basic.album", basic);

    TAlbumParts mixed = basic;
    mixed.Photos = {Photo(24, 8, testjpeg::TKind::CmykAdobe), Photo(8, 8, testjpeg::TKind::Rgb, true),
                    Photo(33, 21, testjpeg::TKind::CmykPlain), {}};
    mixed.Music = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    mixed.Header = MakeHeader(0, {5, 17, 0, 200}, poRandom, poBackward, ".mid");
    mixed.Title = std::string(300, 'T');
    mixed.Description.clear();
    Write(dir, "mixed.album", mixed);

    TAlbumParts single;
    single.Program = program;
    single.Photos = {Photo(1, 1, testjpeg::TKind::Rgb)};
    single.Header = MakeHeader(65535, {}, poBackward, poRandom);
    Write(dir, "single.album", single);

    TAlbumParts empty;
    empty.Program = program;
    empty.Header = MakeHeader(100, {1});
    empty.Title = "Empty";
    Write(dir, "empty.album", empty);

    // A portable player: the launcher's ELF image, then a bundle's header and its bytes.
    TAlbumParts portable = single;
    portable.Program = program;
    const char bundleHeader[] = "QLBUNDL1\x10";
    portable.Program.insert(portable.Program.end(), bundleHeader, bundleHeader + 9);
    portable.Program.resize(64 + 32 + 16, 0);
    Write(dir, "portable.album", portable);

    // Show sections: every kind of field, and one for a single photo with nothing set.
    TAlbumParts shown = mixed;
    shown.Program = program;
    shown.Show.emplace();
    shown.Show->FitToMusic = true;
    shown.Show->MusicName = "song.mid";
    shown.Show->Photos.resize(shown.Photos.size());
    shown.Show->Photos[0] = {2500, {TMotionKind::Custom, {0, 0, 24, 8}, {6, 2, 12, 4}, TEasing::EaseInOut},
                             {"Two\nlines \xC3\xA9", TCaptionPlace::Top, 80}, "IMG_0001.JPG"};
    shown.Show->Photos[1].Motion.Kind = TMotionKind::Auto;
    shown.Show->Photos[1].HoldMs = 100;
    shown.Show->Photos[2].Caption.Text = "x";
    shown.Show->Photos[3].Name = "empty.jpg";
    Write(dir, "show.album", shown);
    TAlbumParts shownSingle = single;
    shownSingle.Show.emplace();
    shownSingle.Show->Photos.resize(1);
    Write(dir, "show-single.album", shownSingle);

    // A program the reader cannot measure: only the trailer's magic tells the album.
    TAlbumParts unknown = basic;
    unknown.Program.assign(40, 0x90);
    Write(dir, "unknown-program.album", unknown);
    return 0;
}
