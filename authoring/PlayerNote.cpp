// Compiled into every program an album may be appended to (an object of its own, which
// nothing calls: a static library would drop it). The section's name makes it a note
// that the linker puts in the program's PT_NOTE segment.
#include "PlayerNote.h"

namespace {

struct TPlayerNote {
    uint32_t OwnerSize;
    uint32_t ContentSize;
    uint32_t Type;
    char Owner[(sizeof PlayerNoteOwner + 3) / 4 * 4];
    uint32_t Version;
};

// Aligned as notes are (4 bytes) by its own declaration: the compiler would otherwise
// align a 28-byte object to 16, which readers of the segment take for a damaged note.
[[gnu::used, gnu::section(".note.quillane.player")]] alignas(4) const TPlayerNote Note = {
    sizeof PlayerNoteOwner, sizeof(uint32_t), PlayerNoteType, "Quillane", PlayerNoteVersion};

} // namespace
