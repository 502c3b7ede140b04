/*
 * Turns Qt key presses into the player's virtual-key codes, then those codes into viewer commands
 * with a fixed argument.
 */
#include "KeyTable.h"

TVirtualKey VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // With Alt, Ctrl or the logo key held it is a shortcut of the desktop's (Alt+F4
    // closes a window there), not the player's key.
    if (modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return VK_NONE;
    // The keypad flag tells keypad + and - apart from the main keyboard's, which yield VK_NONE.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_NONE;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_NONE;
    case Qt::Key_F2: return VK_F2;
    case Qt::Key_F3: return VK_F3;
    case Qt::Key_F4: return VK_F4;
    case Qt::Key_F5: return VK_F5;
    default: return VK_NONE;
    }
}

std::optional<TKeyCommand> KeyCommandOf(TVirtualKey key)
{
    struct TEntry {
        TVirtualKey Key;
        TKeyCommand Action;
    };
    // Volume's argument is 1 for up and 0 for down, read through SwitchOn. Escape and F2 to F5
    // have no entry here, so they yield nullopt.
    static constexpr TEntry Table[] = {
        {VK_PRIOR, {cmdPrevious, 0}}, {VK_NEXT, {cmdNext, 0}},  {VK_END, {cmdLast, 0}},
        {VK_HOME, {cmdFirst, 0}},     {VK_ADD, {cmdVolume, 1}}, {VK_SUBTRACT, {cmdVolume, 0}},
    };
    for (const TEntry& entry : Table)
        if (entry.Key == key)
            return entry.Action;
    return std::nullopt;
}
