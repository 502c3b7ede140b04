/*
 * Checks a file before an album is appended to it. It opens the file as a regular file with
 * MaxAlbumBytes as the limit and requires a 64-bit little-endian ELF executable or shared object
 * for this machine. It then looks through the PT_NOTE segments for the player's note. Last, it
 * uses FindProgramPart and the file's final 8 bytes to refuse a player that already carries an
 * album or has stray bytes after its program. Every read goes through ReadFileAt on the one
 * descriptor.
 */
#include "PlayerCheck.h"

#include <cstring>
#include <elf.h>
#include <unistd.h>
#include <vector>

#include "AlbumTail.h"
#include "AuthoringError.h"
#include "FileLimits.h"
#include "PlayerNote.h"
#include "ProgramPart.h"
#include "RegularFile.h"

namespace {

#if defined(__x86_64__)
constexpr uint16_t ThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t ThisMachine = EM_AARCH64;
#else
#error "name this machine's ELF e_machine"
#endif

// Closes the descriptor however CheckPlayer ends, by return or by throw.
struct TFd {
    int fd;
    ~TFd() { ::close(fd); }
};

// Whether the notes of one PT_NOTE segment hold the player's mark.
bool HoldsPlayerNote(const std::vector<uint8_t>& notes, uint64_t align)
{
    // Names and contents are padded to the segment's alignment, 8 when p_align is 8 and 4
    // otherwise; a 9-byte name takes 12 bytes with 4 and 16 with 8.
    const size_t pad = align == 8 ? 8 : 4;
    auto padded = [pad](size_t n) { return (n + pad - 1) / pad * pad; };
    size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr head;
        std::memcpy(&head, notes.data() + at, sizeof head);
        const size_t name = at + sizeof head;
        // Sizes are compared with the bytes that remain rather than added to offsets, so a huge
        // n_namesz or n_descsz cannot wrap the sum.
        if (head.n_namesz > notes.size() - name)
            return false;
        const size_t content = name + padded(head.n_namesz);
        if (content > notes.size() || head.n_descsz > notes.size() - content)
            return false;
        if (head.n_type == PlayerNoteType && head.n_namesz == sizeof PlayerNoteOwner &&
            std::memcmp(notes.data() + name, PlayerNoteOwner, sizeof PlayerNoteOwner) == 0)
            return true;
        // Once this passes the end, the loop condition stops the scan.
        at = content + padded(head.n_descsz);
    }
    return false;
}

} // namespace

uint64_t CheckPlayer(const std::string& path)
{
    size_t size = 0;
    const TFd file{OpenRegularFile(path, "player", MaxAlbumBytes, size)};
    auto read = [&](uint64_t offset, void* buffer, size_t n) {
        ReadFileAt(file.fd, offset, static_cast<uint8_t*>(buffer), n, "player", path);
    };
    const std::string hint = "; give quillane-player or quillane-player-portable";
    Elf64_Ehdr elf{};
    if (size < sizeof elf)
        throw EAuthoringError("player " + path + " is not a program" + hint);
    read(0, &elf, sizeof elf);
    if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || (elf.e_type != ET_EXEC && elf.e_type != ET_DYN))
        throw EAuthoringError("player " + path + " is not a program" + hint);
    if (elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_ident[EI_DATA] != ELFDATA2LSB || elf.e_machine != ThisMachine)
        throw EAuthoringError("player " + path + " is a program for another kind of computer" + hint);

    bool marked = false;
    // The program headers are read only when the entry size, count and table bounds all fit the
    // file. Otherwise marked stays false and the file is refused as no player.
    if (elf.e_phentsize == sizeof(Elf64_Phdr) && elf.e_phnum <= 256 && elf.e_phoff <= size &&
        uint64_t(elf.e_phnum) * sizeof(Elf64_Phdr) <= size - elf.e_phoff) {
        std::vector<Elf64_Phdr> segments(elf.e_phnum);
        read(elf.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr));
        for (const Elf64_Phdr& s : segments) {
            // Notes are a few dozen bytes; a larger segment is no note of ours.
            if (s.p_type != PT_NOTE || s.p_filesz > 65536 || s.p_offset > size || s.p_filesz > size - s.p_offset)
                continue;
            std::vector<uint8_t> notes(s.p_filesz);
            read(s.p_offset, notes.data(), notes.size());
            // After one match, the remaining segments are still read but no longer parsed.
            marked = marked || HoldsPlayerNote(notes, s.p_align);
        }
    }
    if (!marked)
        throw EAuthoringError("player " + path + " is a program but not a Quillane player" + hint);

    // An album appended to an album would hide the first; bytes after the program that
    // are no whole album (a cut-short album, a damaged copy) would make one that never
    // opens.
    const TProgramPart program = FindProgramPart([&](uint64_t offset, void* buffer, size_t n) {
        // A read past the end is reported as false to FindProgramPart instead of failing.
        if (offset > size || n > size - offset)
            return false;
        read(offset, buffer, n);
        return true;
    });
    // The trailer stays all zero for a file shorter than 8 bytes.
    uint8_t trailer[8] = {};
    if (size >= sizeof trailer)
        read(size - sizeof trailer, trailer, sizeof trailer);
    switch (ClassifyAlbumTail(size, program.End, trailer)) {
    case TAlbumTail::kNone: break;
    case TAlbumTail::kAlbum:
        throw EAuthoringError("player " + path + " already carries an album; use the plain quillane-player");
    case TAlbumTail::kIncomplete:
        throw EAuthoringError("player " + path +
                              " is cut short or has bytes after its program (an album cut short, or a damaged "
                              "copy)" + hint);
    }
    // The size is the one OpenRegularFile measured when the file was opened.
    return size;
}
