/*
 * Builds an album's program from a player file by keeping only the byte ranges it needs.
 * KeptRanges reads the player's portable bundle layout through a reader the caller gives it. It
 * lists the spans to keep, and drops MIDI-music pieces when the album's music is not MIDI.
 * AlbumProgram copies those spans out of a player held in memory. AlbumProgramSize reads only the
 * layout from an opened file and sums the spans. It closes the descriptor on both the normal and
 * the throwing path.
 */
#include "AlbumProgram.h"

#include <cstring>
#include <unistd.h>

#include "BundleFormat.h"
#include "FileLimits.h"
#include "RegularFile.h"

namespace {

// The byte ranges [from, to) of the player that the album carries.
template <class Read>
std::vector<std::pair<uint64_t, uint64_t>> KeptRanges(Read read, uint64_t size, bool midiMusic)
{
    bundle::TPortableLayout layout;
    // A file with no readable layout, or a layout with no pieces, is kept whole as the single
    // range [0, size).
    if (!bundle::ReadPortableLayout(read, size, layout) || layout.pieces.empty())
        return {{0, size}};
    std::vector<std::pair<uint64_t, uint64_t>> ranges = {{0, layout.MainEnd()}};
    for (const bundle::TPieceAt& p : layout.pieces) {
        if (p.piece.role == bundle::TPieceRole::MidiMusic && !midiMusic)
            continue;
        // A piece that starts where the last range ends extends that range. For example, [0,100)
        // followed by a piece at [100,150) becomes [0,150), so a player with nothing dropped comes
        // out as one range.
        if (ranges.back().second == p.start)
            ranges.back().second = p.end;
        else
            ranges.emplace_back(p.start, p.end);
    }
    // Whatever follows the pieces belongs to the player file as it was made.
    if (layout.End() < size) {
        if (ranges.back().second == layout.End())
            ranges.back().second = size;
        else
            ranges.emplace_back(layout.End(), size);
    }
    return ranges;
}

} // namespace

std::vector<uint8_t> AlbumProgram(const std::vector<uint8_t>& player, bool midiMusic)
{
    const auto read = [&player](uint64_t off, void* buf, size_t n) {
        // Testing off > size first keeps size - off from wrapping below zero.
        if (off > player.size() || n > player.size() - off)
            return false;
        std::memcpy(buf, player.data() + off, n);
        return true;
    };
    std::vector<uint8_t> out;
    for (const auto& [from, to] : KeptRanges(read, player.size(), midiMusic))
        out.insert(out.end(), player.begin() + std::ptrdiff_t(from), player.begin() + std::ptrdiff_t(to));
    return out;
}

uint64_t AlbumProgramSize(const std::string& playerPath, bool midiMusic)
{
    size_t size = 0;
    const int fd = OpenRegularFile(playerPath, "player", MaxAlbumBytes, size);
    const auto read = [&](uint64_t off, void* buf, size_t n) {
        if (off > size || n > size - off)
            return false;
        ReadFileAt(fd, off, static_cast<uint8_t*>(buf), n, "player", playerPath);
        return true;
    };
    uint64_t kept = 0;
    // ReadFileAt may throw partway through the layout read; the descriptor is closed before
    // rethrowing, since nothing else owns it.
    try {
        for (const auto& [from, to] : KeptRanges(read, size, midiMusic))
            kept += to - from;
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return kept;
}
