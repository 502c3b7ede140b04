#include "OutputCheck.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "AlbumReader.h"
#include "RegularFile.h"
#include "ToolSupport.h"

namespace {

// The first bytes of a regular file (fewer when it is shorter); empty when it cannot be read.
std::vector<uint8_t> Head(const std::string& path, size_t bytes)
{
    try {
        uint64_t size = 0;
        return ReadFileStart(path, "output", UINT64_MAX, bytes, size);
    } catch (const std::exception&) {
        return {};
    }
}

bool TagAt(const std::vector<uint8_t>& head, size_t at, const char* tag)
{
    const size_t n = std::strlen(tag);
    return head.size() >= at + n && std::memcmp(head.data() + at, tag, n) == 0;
}

bool IsAlbum(const std::string& path)
{
    try {
        return ReadAlbum(TAlbumFile(path)).Opened;
    } catch (const EAlbumError&) {
        return false; // damaged past its trailer: not an album this tool replaces unasked
    }
}

bool IsVideo(const std::string& path)
{
    const std::vector<uint8_t> h = Head(path, 192);
    if (TagAt(h, 0, "\x1A\x45\xDF\xA3")) // EBML: Matroska, WebM
        return true;
    if (TagAt(h, 4, "ftyp")) // ISO media: MP4, MOV, 3GP; not the audio-only brands
        return !(TagAt(h, 8, "M4A ") || TagAt(h, 8, "M4B ") || TagAt(h, 8, "M4P "));
    for (const char* box : {"moov", "mdat", "wide", "free"}) // QuickTime without ftyp
        if (TagAt(h, 4, box))
            return true;
    if ((TagAt(h, 0, "RIFF") && TagAt(h, 8, "AVI ")) || TagAt(h, 0, "FLV\x01"))
        return true;
    if (h.size() >= 4 && h[0] == 0 && h[1] == 0 && h[2] == 1 && h[3] == 0xBA) // MPEG program stream
        return true;
    return h.size() > 188 && h[0] == 0x47 && h[188] == 0x47; // MPEG transport stream
}

bool IsPicture(const std::string& path)
{
    const std::vector<uint8_t> h = Head(path, 8);
    if (TagAt(h, 0, "\x89PNG\r\n\x1A\n"))
        return true;
    // A netpbm picture: P1 to P7, then white space.
    return h.size() >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '7' &&
           (h[2] == ' ' || h[2] == '\t' || h[2] == '\r' || h[2] == '\n');
}

// An HTML page: its first markup, after a byte-order mark and white space, is a
// doctype or the html element (any case).
bool IsWebPage(const std::string& path)
{
    const std::vector<uint8_t> h = Head(path, 512);
    size_t at = TagAt(h, 0, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < h.size() && (h[at] == ' ' || h[at] == '\t' || h[at] == '\r' || h[at] == '\n'))
        ++at;
    std::string start;
    for (size_t i = at; i < h.size() && start.size() < 14; ++i)
        start += char(std::tolower(h[i]));
    return start.starts_with("<!doctype html") || start.starts_with("<html");
}

} // namespace

const TOutputKind AlbumOutput = {"an album", IsAlbum};
const TOutputKind VideoOutput = {"a video", IsVideo};
const TOutputKind WebPageOutput = {"a web page", IsWebPage};
const TOutputKind PictureOutput = {"a PNG or PPM picture", IsPicture};

void CheckOutputIsNoInput(const std::string& output, const std::vector<TCommandInput>& inputs)
{
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0)
        return; // nothing there yet: it can be no input
    for (const TCommandInput& input : inputs) {
        struct stat in {};
        if (::stat(input.Path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw EToolError("the output " + output + " is the " + input.What + " " + input.Path +
                             ", which writing it would destroy; name another output");
    }
}

void CheckOutput(const std::string& output, const std::vector<TCommandInput>& inputs, const TOutputKind& kind,
                 bool force)
{
    struct stat st {};
    if (::stat(output.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return; // a new name (a missing folder is the writer's to report)
        throw EToolError("cannot write " + output + ": " + std::strerror(errno));
    }
    CheckOutputIsNoInput(output, inputs);
    if (!S_ISREG(st.st_mode))
        throw EToolError("the output " + output + " is " + FileTypeName(st.st_mode) + "; name a file to write");
    if (st.st_size == 0 || force || kind.Recognise(output))
        return;
    throw EToolError("the output " + output + " exists and is not " + kind.Name +
                     "; give --force to replace it, or name another output");
}
