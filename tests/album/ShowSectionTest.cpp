// The album's show section: written and read back, invisible to a reader that only
// knows the photos, and refused with a message naming the field when it is damaged.
// The damaged sections are encoded here by hand, field by field, as another writer of
// the format would write them.
#include <gtest/gtest.h>

#include "AlbumReader.h"
#include "AlbumTestUtil.h"
#include "PhotoPlacement.h"
#include "ShowSection.h"

namespace {

TAlbumParts TwoPhotosBehindAPlayer()
{
    TAlbumParts parts;
    parts.Program = ElfProgram(1000);
    parts.Photos = {SolidJpeg(0xFFFF0000), SolidJpeg(0xFF00FF00, 8, 20)};
    parts.Music = {'M', 'T', 'h', 'd', 1, 2, 3, 4, 5, 6};
    parts.Header = MakeHeader(3000, {4, 9}, poForward, poForward, ".mid");
    parts.Title = "Garden";
    return parts;
}

TShowSection FullSection()
{
    TShowSection show;
    show.FitToMusic = true;
    show.MusicName = "Gymnop\xC3\xA9" "die No. 1.mid";
    show.Photos.resize(2);
    show.Photos[0].HoldMs = 2500;
    show.Photos[0].Motion = {TMotionKind::Custom, {0, 0, 16, 12}, {4, 3, 8, 6}, TEasing::EaseInOut};
    show.Photos[0].Caption = {"Grandma's roses\nJune", TCaptionPlace::Top, 80};
    show.Photos[0].Name = "IMG_0001.JPG";
    show.Photos[1].Motion.Kind = TMotionKind::Auto;
    show.Photos[1].Name = "\xE5\xBA\xAD.jpg";
    return show;
}

// One photo's fields as stored, any value allowed.
struct TRawPhoto {
    uint32_t hold = 0;
    uint8_t motion = 0;
    std::vector<uint32_t> rects; // from x, y, w, h, to x, y, w, h for motion 2
    uint8_t easing = 0;
    std::string caption;
    uint8_t place = 0;
    uint16_t size = 50;
    std::string name = "a.jpg";
};

void U16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void U32(std::vector<uint8_t>& b, uint32_t v) { U16(b, uint16_t(v)), U16(b, uint16_t(v >> 16)); }

std::vector<uint8_t> Payload(const std::vector<TRawPhoto>& photos, uint16_t count = 2, uint8_t flags = 0,
                             const std::string& music = "m.mid")
{
    std::vector<uint8_t> b;
    U16(b, count);
    b.push_back(flags);
    b.push_back(uint8_t(music.size()));
    b.insert(b.end(), music.begin(), music.end());
    for (const TRawPhoto& p : photos) {
        U32(b, p.hold);
        b.push_back(p.motion);
        if (p.motion == 2) {
            for (const uint32_t v : p.rects)
                U32(b, v);
            b.push_back(p.easing);
        }
        U16(b, uint16_t(p.caption.size()));
        b.insert(b.end(), p.caption.begin(), p.caption.end());
        b.push_back(p.place);
        U16(b, p.size);
        b.push_back(uint8_t(p.name.size()));
        b.insert(b.end(), p.name.begin(), p.name.end());
    }
    return b;
}

struct TFooter {
    uint16_t version = 1;
    uint16_t reserved = 0;
    int64_t sizeDelta = 0; // added to the payload's true size
    uint32_t crcXor = 0;   // spoils the check sum
};

std::vector<uint8_t> Section(const std::vector<uint8_t>& payload, const TFooter& f = {})
{
    std::vector<uint8_t> b = payload;
    for (const char c : {'Q', 'l', 'n', 'S', 'h', 'o', 'w', '1'})
        b.push_back(uint8_t(c));
    U16(b, f.version);
    U16(b, f.reserved);
    U32(b, uint32_t(int64_t(payload.size()) + f.sizeDelta));
    U32(b, Crc32(payload.data(), payload.size()) ^ f.crcXor);
    return b;
}

// The album of `parts` with `section` put in front of its header, the trailer moved on.
std::vector<uint8_t> WithSection(const TAlbumParts& parts, const std::vector<uint8_t>& section)
{
    std::vector<uint8_t> album = BuildAlbum(parts);
    const uint32_t header = LoadU32(album, album.size() - 8);
    album.insert(album.begin() + header, section.begin(), section.end());
    StoreU32(album, album.size() - 8, header + uint32_t(section.size()));
    return album;
}

std::string ReadError(const TTempDir& dir, const std::vector<uint8_t>& bytes)
{
    WriteBytes(dir / "album.bin", bytes);
    try {
        ReadAlbum(TAlbumFile(dir / "album.bin"));
        return "";
    } catch (const EAlbumError& e) {
        return e.what();
    }
}

} // namespace

TEST(ShowSection, Crc32OfTheUsualCheckString)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}

// A section round-trips through the file; the photos and the music stay where they
// were, so a reader that predates the section finds them, and to that reader's check
// (photos between the program and the header) the section is just unclaimed bytes.
TEST(ShowSection, WrittenAndReadBackWithThePhotosWhereTheyWere)
{
    TTempDir dir;
    const TAlbumParts plain = TwoPhotosBehindAPlayer();
    TAlbumParts withShow = plain;
    withShow.Show = FullSection();
    const std::vector<uint8_t> before = BuildAlbum(plain);
    const std::vector<uint8_t> after = BuildAlbum(withShow);
    const uint32_t header = LoadU32(after, after.size() - 8);

    WriteBytes(dir / "a.bin", after);
    TAlbumFile file(dir / "a.bin");
    const TAlbumContents album = ReadAlbum(file);
    ASSERT_TRUE(album.Opened);
    ASSERT_TRUE(album.Show.has_value());
    EXPECT_EQ(*album.Show, FullSection());
    EXPECT_EQ(album.TitleBytes, "Garden");

    // Everything up to the end of the music is the same bytes.
    const size_t musicEnd = album.Header.MusicOffset + album.Header.MusicSize;
    EXPECT_EQ(musicEnd, LoadU32(before, before.size() - 8));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(musicEnd), after.begin()));
    EXPECT_EQ(PhotoPlacementFault(album.Photos, {1000, header}), "");

    // Defaults are one stored value each: an empty section of two photos reads back as such.
    TAlbumParts defaults = plain;
    defaults.Show = TShowSection{};
    defaults.Show->Photos.resize(2);
    WriteBytes(dir / "b.bin", BuildAlbum(defaults));
    EXPECT_EQ(ReadAlbum(TAlbumFile(dir / "b.bin")).Show, defaults.Show);
    // No section: nothing is read as one.
    WriteBytes(dir / "c.bin", before);
    EXPECT_FALSE(ReadAlbum(TAlbumFile(dir / "c.bin")).Show.has_value());
}

// The section counts as taken room: a photo reaching into it is refused like one
// reaching into the header.
TEST(ShowSection, APhotoInTheSectionIsRefused)
{
    TTempDir dir;
    TAlbumParts parts = TwoPhotosBehindAPlayer();
    parts.Show = FullSection();
    std::vector<uint8_t> album = BuildAlbum(parts);
    const uint32_t header = LoadU32(album, album.size() - 8);
    const size_t table = album.size() - 8 - 2 * 8;
    StoreU32(album, table + 8, header - 10);
    StoreU32(album, table + 12, 4);
    EXPECT_NE(ReadError(dir, album).find("photo 1 (4 bytes at offset " + std::to_string(header - 10) + ") lies outside"),
              std::string::npos);
}

TEST(ShowSection, TheWriterRefusesWhatTheReaderWould)
{
    TShowSection show = FullSection();
    show.Photos[1].HoldMs = 99;
    EXPECT_THROW(SerializeShowSection(show), EShowSectionError);
    TAlbumParts parts = TwoPhotosBehindAPlayer();
    parts.Show = FullSection();
    parts.Show->Photos.pop_back();
    try {
        BuildAlbum(parts);
        ADD_FAILURE() << "a section for one photo of two was written";
    } catch (const EAlbumError& e) {
        EXPECT_STREQ(e.what(), "The show section names 1 photos, and the album holds 2");
    }
}

TEST(ShowSection, EveryDamageIsNamed)
{
    TTempDir dir;
    const TAlbumParts parts = TwoPhotosBehindAPlayer();
    const TRawPhoto ok;
    auto second = [&](TRawPhoto p) { return Payload({ok, p}); };
    auto with = [](auto change) {
        TRawPhoto r;
        change(r);
        return r;
    };
    const std::vector<uint8_t> good = Payload({ok, ok});
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The album's whole part after the program, and then some.
    const int64_t pastTheArea = int64_t(BuildAlbum(parts).size());

    struct TCase {
        const char* what;
        std::vector<uint8_t> section;
        std::string error; // empty: reads
    };
    const TCase cases[] = {
        {"as written", Section(good), ""},
        {"hold 100 ms and one hour", Section(Payload({with([](auto& r) { r.hold = 100; }), with([](auto& r) { r.hold = 3600000; })})), ""},
        {"hold 99 ms", Section(second(with([](auto& r) { r.hold = 99; }))), "photo 1: the hold time 99 ms is not within 100 ms to 3600000 ms"},
        {"hold past an hour", Section(second(with([](auto& r) { r.hold = 3600001; }))), "photo 1: the hold time 3600001 ms"},
        {"motion 3", Section(second(with([](auto& r) { r.motion = 3; }))), "photo 1: the motion 3 is unknown"},
        {"empty rectangle", Section(second(with([](auto& r) { r.motion = 2, r.rects = {0, 0, 0, 5, 0, 0, 4, 4}; }))), "photo 1: the motion's from rectangle is empty (0 x 5)"},
        {"rectangle past any photo", Section(second(with([](auto& r) { r.motion = 2, r.rects = {0, 0, 4, 4, 65000, 0, 536, 4}; }))), "photo 1: the motion's to rectangle reaches past 65535 pixels"},
        {"rectangle past 32 bits", Section(second(with([](auto& r) { r.motion = 2, r.rects = {0xFFFFFFFF, 0, 2, 4, 0, 0, 4, 4}; }))), "the motion's from rectangle reaches past"},
        {"easing 2", Section(second(with([](auto& r) { r.motion = 2, r.rects = {0, 0, 4, 4, 0, 0, 4, 4}, r.easing = 2; }))), "photo 1: the motion's easing 2 is unknown"},
        {"caption too long", Section(second(with([](auto& r) { r.caption.assign(1001, 'x'); }))), "photo 1: the caption is 1001 bytes long, more than 1000"},
        {"caption of six lines", Section(second(with([](auto& r) { r.caption = "1\n2\n3\n4\n5\n6"; }))), "photo 1: the caption has more than 5 lines"},
        {"caption not UTF-8", Section(second(with([](auto& r) { r.caption = "caf\xE9"; }))), "photo 1: the caption is not UTF-8 text"},
        {"caption with an escape", Section(second(with([](auto& r) { r.caption = "\x1B[31mred"; }))), "photo 1: the caption is not UTF-8 text"},
        {"caption place 2", Section(second(with([](auto& r) { r.place = 2; }))), "photo 1: the caption's place 2 is unknown"},
        {"caption size 9", Section(second(with([](auto& r) { r.size = 9; }))), "photo 1: the caption's size 9/1000"},
        {"caption size 251", Section(second(with([](auto& r) { r.size = 251; }))), "photo 1: the caption's size 251/1000"},
        {"name with a slash", Section(second(with([](auto& r) { r.name = "../etc/passwd"; }))), "photo 1: the file name is not a plain UTF-8 name"},
        {"name with a newline", Section(second(with([](auto& r) { r.name = "a\nb.jpg"; }))), "photo 1: the file name is not a plain UTF-8 name"},
        {"music name with a slash", Section(Payload({ok, ok}, 2, 0, "a/b.mid")), "the music's file name is not a plain UTF-8 name"},
        {"one photo named of two", Section(Payload({ok}, 1)), "it names 1 photos, and the album holds 2"},
        {"unknown album flag", Section(Payload({ok, ok}, 2, 2)), "its album flags hold unknown bits (2)"},
        {"cut inside a photo", Section(cut), "it ends inside photo 1"},
        {"bytes after the last photo", Section(longer), "1 bytes follow its last photo"},
        {"check sum", Section(good, {.crcXor = 1}), "its check sum does not match its bytes"},
        {"version 0", Section(good, {.version = 0}), "it is of version 0, which no writer makes"},
        {"a later version, unread", Section({1, 2, 3}, {.version = 2}), ""},
        {"reserved bits", Section(good, {.reserved = 1}), "its footer's reserved bytes are not zero"},
        {"size past the area", Section(good, {.sizeDelta = pastTheArea}), "would begin before offset 1000"},
        {"size past any section", Section(good, {.sizeDelta = int64_t(MaxShowPayloadBytes)}), "more than the " + std::to_string(MaxShowPayloadBytes)},
    };
    // A later version is played as an album without a section, its room still taken.
    WriteBytes(dir / "later.bin", WithSection(parts, Section({1, 2, 3}, {.version = 2})));
    EXPECT_FALSE(ReadAlbum(TAlbumFile(dir / "later.bin")).Show.has_value());
    for (const TCase& c : cases) {
        const std::string error = ReadError(dir, WithSection(parts, c.section));
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.what;
        } else {
            EXPECT_EQ(error.rfind("Album file " + (dir / "album.bin") + ": the show section is damaged: ", 0), 0u)
                << c.what << ": " << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
}

// A file name is kept as the last part of its path, cut to 255 bytes at a character,
// anything that could not be shown as it is replaced.
TEST(ShowSection, ShownNames)
{
    const std::string e = "\xC3\xA9";
    struct TCase {
        std::string path, name;
    };
    const TCase cases[] = {
        {"/home/ann/Photos/IMG_1.JPG", "IMG_1.JPG"},
        {"plain.jpg", "plain.jpg"},
        {"dir/caf\xE9\n1.jpg", "caf??1.jpg"},
        {std::string(300, 'a'), std::string(255, 'a')},
        {"x" + [&] { std::string s; for (int i = 0; i < 200; ++i) s += e; return s; }(), "x" + [&] { std::string s; for (int i = 0; i < 127; ++i) s += e; return s; }()},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ShownName(c.path), c.name) << c.path;
        TShowPhoto p;
        p.Name = ShownName(c.path);
        EXPECT_EQ(ShowPhotoFault(p), "") << c.path;
    }
}
