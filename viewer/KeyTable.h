#pragma once
#include <Qt>
#include <cstdint>
#include <optional>

#include "Messages.h"

// The keys of the player, by their virtual-key codes, and what each one does.
enum TVirtualKey : int {
    VK_NONE = 0,
    VK_ESCAPE = 27,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_ADD = 107,      // + on the numeric keypad
    VK_SUBTRACT = 109, // - on the numeric keypad
    VK_F2 = 113,
    VK_F3 = 114,
    VK_F4 = 115,
    VK_F5 = 116,
};

// The virtual-key code of a Qt key press; VK_NONE for a key the player does not use.
// + and - count only on the numeric keypad; a key with Alt, Ctrl or Meta held is none.
TVirtualKey VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// A key that simply sends a viewer command with a fixed argument.
struct TKeyCommand {
    TViewerCommand Command;
    intptr_t Argument;
};
std::optional<TKeyCommand> KeyCommandOf(TVirtualKey key);

// Home, End, Page Up and Page Down: the keys that move through the album.
constexpr bool IsStepKey(TVirtualKey key)
{
    return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME;
}

// The low byte of a command's argument decides: 0 is off/stop/down, anything else on.
constexpr bool SwitchOn(intptr_t argument) { return (uintptr_t(argument) & 0xFF) != 0; }
