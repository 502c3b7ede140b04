#pragma once
// The album's optional show section: per photo a hold time, a motion, a caption and the
// file name the photo had when it was added; album-wide whether the show is fitted to
// the music, and the music's file name. A value type with a pure serialize/parse pair;
// AlbumWriter stores it, AlbumReader finds and checks it.
//
// Where it lies: right in front of the album header, after the photos and the music,
// where no photo table entry points, so players that predate it never read it. Its last
// ShowFooterBytes bytes are a footer that says it is there:
//   8  magic "QlnShow1"
//   2  version (ShowSectionVersion)
//   2  reserved, 0
//   4  payload size in bytes (at most MaxShowPayloadBytes)
//   4  CRC-32 (IEEE) of the payload
// and the payload just before the footer (all integers little-endian):
//   2  photo count, the album's own
//   1  album flags: bit 0 fit to the music; the other bits 0
//   1  music name length, then its bytes
//   per photo:
//     4  hold time in ms: 0 the album's interval, else MinHoldMs..MaxHoldMs
//     1  motion: 0 none, 1 auto, 2 from a rectangle to another; for 2:
//        16 from x, y, w, h and 16 to x, y, w, h (u32 each, the photo's own pixels)
//        1  easing: 0 linear, 1 ease-in-out
//     2  caption text length (0: no caption), then its UTF-8 bytes
//     1  caption place: 0 bottom, 1 top
//     2  caption size in thousandths of the screen's height
//     1  name length, then its bytes
// An album without the section reads as today; one whose footer names a section that
// breaks any bound is refused with the section's fault, never half used.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

constexpr char ShowFooterMagic[8] = {'Q', 'l', 'n', 'S', 'h', 'o', 'w', '1'};
constexpr uint16_t ShowSectionVersion = 1;
constexpr uint64_t ShowFooterBytes = 20;

constexpr uint32_t MinHoldMs = 100;
constexpr uint32_t MaxHoldMs = 3'600'000;             // one hour
constexpr uint32_t MaxShowRectSide = 65535;           // a JPEG's largest side
constexpr size_t MaxCaptionBytes = 1000;              // UTF-8
constexpr int MaxCaptionLines = 5;
constexpr uint16_t MinCaptionPermille = 10;           // 1 % of the screen's height
constexpr uint16_t MaxCaptionPermille = 250;          // a quarter of it
constexpr uint16_t DefaultCaptionPermille = 50;
constexpr size_t MaxShownNameBytes = 255;             // a file name's usual limit
// Every photo at its largest, bounding what a reader ever allocates for the section.
constexpr uint64_t MaxShowPayloadBytes = 4 + 256 + 65535ull * (4 + 1 + 33 + 2 + MaxCaptionBytes + 3 + 1 + MaxShownNameBytes);

enum class TMotionKind : uint8_t { None = 0, Auto = 1, Custom = 2 };
enum class TEasing : uint8_t { Linear = 0, EaseInOut = 1 };
enum class TCaptionPlace : uint8_t { Bottom = 0, Top = 1 };

struct TShowRect {
    uint32_t X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TShowRect&) const = default;
};

struct TPhotoMotion {
    TMotionKind Kind = TMotionKind::None;
    TShowRect From, To; // Custom only
    TEasing Easing = TEasing::Linear;
    bool operator==(const TPhotoMotion&) const = default;
};

struct TCaption {
    std::string Text; // UTF-8, shown as it is; empty: no caption
    TCaptionPlace Place = TCaptionPlace::Bottom;
    uint16_t SizePermille = DefaultCaptionPermille;
    bool operator==(const TCaption&) const = default;
};

struct TShowPhoto {
    uint32_t HoldMs = 0; // 0: the album's interval
    TPhotoMotion Motion;
    TCaption Caption;
    std::string Name; // the original file name, only ever shown; may be empty
    bool operator==(const TShowPhoto&) const = default;
};

struct TShowSection {
    std::vector<TShowPhoto> Photos; // one per photo, in album order
    bool FitToMusic = false;
    std::string MusicName;
    bool operator==(const TShowSection&) const = default;
};

// A section that breaks a bound; the message says which field of which photo.
class EShowSectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first field out of its bounds ("photo 3: the hold time 50 ms is below 100 ms"),
// empty when every field holds. Shared by the writer, the reader and the tools.
std::string ShowSectionFault(const TShowSection& show);
// One photo's fault without the "photo N: " in front.
std::string ShowPhotoFault(const TShowPhoto& photo);
// A name as it is kept: the last part of a path, at most MaxShownNameBytes bytes cut
// at a character's start, with '?' for each byte that is no clean UTF-8 (control
// characters, other encodings).
std::string ShownName(const std::string& path);

// Payload then footer, ready to be written in front of the header. Throws
// EShowSectionError for a section ShowSectionFault refuses.
std::vector<uint8_t> SerializeShowSection(const TShowSection& show);

// Reads the footer, the last ShowFooterBytes bytes before the header: false when they
// are no footer (no section). Otherwise payloadSize is the size it names and version its
// version; version 0, reserved bits set or a size past any section throw
// EShowSectionError. A later version keeps this footer, so its room is known even where
// its payload cannot be read.
bool ReadShowFooter(const uint8_t footer[ShowFooterBytes], uint64_t& payloadSize, uint32_t& crc, uint16_t& version);
// The section from the payload the footer names; throws EShowSectionError when its
// check sum, a length, a value or the photo count (not photoCount) is wrong.
TShowSection ParseShowSection(const uint8_t* payload, size_t size, uint32_t crc, uint32_t photoCount);

// CRC-32 as zip and PNG compute it.
uint32_t Crc32(const uint8_t* data, size_t size);
