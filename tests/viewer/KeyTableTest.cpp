/*
 * Table-driven tests of the keyboard mapping: VirtualKeyOf turns a Qt key and its modifiers into a
 * virtual key, KeyCommandOf gives the fixed command, if any, that a virtual key sends, and
 * SwitchOn reads an on/off argument. Each test walks a constant array of cases and puts the input
 * into the failure message, so one run reports every case that fails. The cases show that Alt,
 * Control or Meta turn a mapped key into VK_NONE while Shift alone leaves it mapped.
 */
#include <gtest/gtest.h>

#include "KeyTable.h"

TEST(KeyTable, QtKeysToVirtualKeys)
{
    struct TCase {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        TVirtualKey expected;
    };
    const TCase cases[] = {
        {Qt::Key_Escape, {}, VK_ESCAPE},
        {Qt::Key_PageUp, {}, VK_PRIOR},
        {Qt::Key_PageDown, {}, VK_NEXT},
        {Qt::Key_End, {}, VK_END},
        {Qt::Key_Home, {}, VK_HOME},
        {Qt::Key_Home, Qt::KeypadModifier, VK_HOME}, // keypad 7 without Num Lock
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Plus, {}, VK_NONE}, // the main keyboard's + and - are not mapped
        {Qt::Key_Minus, Qt::ShiftModifier, VK_NONE},
        {Qt::Key_F2, {}, VK_F2},
        {Qt::Key_F3, {}, VK_F3},
        {Qt::Key_F4, {}, VK_F4},
        {Qt::Key_F5, {}, VK_F5},
        {Qt::Key_F1, {}, VK_NONE},
        {Qt::Key_F6, {}, VK_NONE},
        {Qt::Key_Space, {}, VK_NONE},
        {Qt::Key_Return, {}, VK_NONE},
        // Shortcuts of the desktop are not the plain keys; Shift alone changes nothing.
        {Qt::Key_PageDown, Qt::AltModifier, VK_NONE},
        {Qt::Key_F4, Qt::AltModifier, VK_NONE},
        {Qt::Key_Escape, Qt::ControlModifier, VK_NONE},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, VK_NONE},
        {Qt::Key_F2, Qt::MetaModifier, VK_NONE},
        {Qt::Key_PageDown, Qt::ShiftModifier, VK_NEXT},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.qtKey, c.modifiers), c.expected) << "Qt key " << std::hex << c.qtKey;
}

TEST(KeyTable, KeysThatSendACommand)
{
    struct TCase {
        TVirtualKey key;
        TViewerCommand command;
        intptr_t argument;
    };
    // Keypad + and - share cmdVolume and differ only in the argument, 1 and 0.
    const TCase cases[] = {
        {VK_PRIOR, cmdPrevious, 0}, {VK_NEXT, cmdNext, 0},  {VK_END, cmdLast, 0},
        {VK_HOME, cmdFirst, 0},     {VK_ADD, cmdVolume, 1}, {VK_SUBTRACT, cmdVolume, 0},
    };
    for (const TCase& c : cases) {
        const auto action = KeyCommandOf(c.key);
        // ASSERT rather than EXPECT: it ends the test before action is dereferenced when no
        // command is found.
        ASSERT_TRUE(action) << c.key;
        EXPECT_EQ(action->Command, c.command) << c.key;
        EXPECT_EQ(action->Argument, c.argument) << c.key;
    }
    // These act on the window's state, not through a fixed command.
    for (TVirtualKey key : {VK_ESCAPE, VK_F2, VK_F3, VK_F4, VK_F5, VK_NONE})
        EXPECT_FALSE(KeyCommandOf(key)) << key;
}

TEST(KeyTable, OnlyTheLowByteOfAnArgumentCounts)
{
    struct TCase {
        intptr_t argument;
        bool on;
    };
    // Only the low byte is read: 256 (0x100) and 0x1200 have low byte 0, so off; 257 has 1 and -1
    // has 0xFF, so on.
    const TCase cases[] = {{0, false}, {1, true}, {255, true}, {256, false}, {257, true}, {0x1200, false}, {-256, false}, {-1, true}};
    for (const TCase& c : cases)
        EXPECT_EQ(SwitchOn(c.argument), c.on) << c.argument;
}
