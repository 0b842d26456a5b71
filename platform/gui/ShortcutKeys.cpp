/*
 * Translates between stored key codes with modifier bits and Qt key combinations, and decides
 * which of them may be global shortcuts. One table serves both directions: looked up by code one
 * way, searched by Qt key the other. Modifiers are mapped bit by bit in both, so the two mappings
 * have to change together.
 */
#include "platform/gui/ShortcutKeys.h"

#include <QHash>

namespace lumivex {

namespace {

constexpr qint64 shiftFlag = 1 << 17;
constexpr qint64 controlFlag = 1 << 18;
constexpr qint64 optionFlag = 1 << 19;
constexpr qint64 commandFlag = 1 << 20;

// Built on the first call and shared afterwards. Each Qt key stands in one row only: QHash has no
// fixed order, so with a key in two rows the reverse search could return either code.
const QHash<qint64, int>& keyTable() {
    static const QHash<qint64, int> table = {
        {1, Qt::Key_S}, {2, Qt::Key_D}, {3, Qt::Key_F}, {4, Qt::Key_H}, {5, Qt::Key_G}, {6, Qt::Key_Z},
        {7, Qt::Key_X}, {8, Qt::Key_C}, {9, Qt::Key_V}, {11, Qt::Key_B}, {12, Qt::Key_Q}, {13, Qt::Key_W},
        {14, Qt::Key_E}, {15, Qt::Key_R}, {16, Qt::Key_Y}, {17, Qt::Key_T}, {18, Qt::Key_1}, {19, Qt::Key_2},
        {20, Qt::Key_3}, {21, Qt::Key_4}, {22, Qt::Key_6}, {23, Qt::Key_5}, {24, Qt::Key_Equal}, {25, Qt::Key_9},
        {26, Qt::Key_7}, {27, Qt::Key_Minus}, {28, Qt::Key_8}, {29, Qt::Key_0}, {30, Qt::Key_BracketRight},
        {31, Qt::Key_O}, {32, Qt::Key_U}, {33, Qt::Key_BracketLeft}, {34, Qt::Key_I}, {35, Qt::Key_P},
        {36, Qt::Key_Return}, {37, Qt::Key_L}, {38, Qt::Key_J}, {39, Qt::Key_Apostrophe}, {40, Qt::Key_K},
        {41, Qt::Key_Semicolon}, {42, Qt::Key_Backslash}, {43, Qt::Key_Comma}, {44, Qt::Key_Slash}, {45, Qt::Key_N},
        {46, Qt::Key_M}, {47, Qt::Key_Period}, {48, Qt::Key_Tab}, {49, Qt::Key_Space}, {50, Qt::Key_QuoteLeft},
        {51, Qt::Key_Backspace}, {53, Qt::Key_Escape}, {96, Qt::Key_F5}, {97, Qt::Key_F6}, {98, Qt::Key_F7},
        {99, Qt::Key_F3}, {100, Qt::Key_F8}, {101, Qt::Key_F9}, {103, Qt::Key_F11}, {105, Qt::Key_F13},
        {107, Qt::Key_F14}, {109, Qt::Key_F10}, {111, Qt::Key_F12}, {113, Qt::Key_F15}, {115, Qt::Key_Home},
        {116, Qt::Key_PageUp}, {117, Qt::Key_Delete}, {118, Qt::Key_F4}, {119, Qt::Key_End}, {120, Qt::Key_F2},
        {121, Qt::Key_PageDown}, {122, Qt::Key_F1}, {123, Qt::Key_Left}, {124, Qt::Key_Right}, {125, Qt::Key_Down},
        {126, Qt::Key_Up},
    };
    return table;
}

}  // namespace

QKeySequence keySequenceForShortcut(qint64 keyCode, qint64 modifierFlags) {
    const auto it = keyTable().find(keyCode);
    // Code 0 is the empty shortcut, and the separate test keeps it so whatever rows the table
    // holds.
    if (keyCode == 0 || it == keyTable().end()) return {};
    Qt::KeyboardModifiers modifiers;
    // Code 8 with the Command and Shift flags (1048576 + 131072 = 1179648) becomes Ctrl+Shift+C.
    // Bits other than these four are ignored.
    if (modifierFlags & shiftFlag) modifiers |= Qt::ShiftModifier;
    if (modifierFlags & controlFlag) modifiers |= Qt::MetaModifier;
    if (modifierFlags & optionFlag) modifiers |= Qt::AltModifier;
    if (modifierFlags & commandFlag) modifiers |= Qt::ControlModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(it.value())));
}

bool isUsableGlobalShortcut(QKeyCombination chord) {
    if (chord.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    // Shift alone does not count as a modifier above, so Shift+F5 passes here by its key while
    // Shift+S fails.
    return chord.key() >= Qt::Key_F1 && chord.key() <= Qt::Key_F35;
}

bool isUsableGlobalShortcut(qint64 keyCode, qint64 modifierFlags) {
    if (keyCode == 0) return false;
    // Answers before the table is consulted: code 10, which has no row, passes with the Command
    // flag although keySequenceForShortcut() gives an empty sequence for it.
    if (modifierFlags & (controlFlag | optionFlag | commandFlag)) return true;
    const QKeySequence keys = keySequenceForShortcut(keyCode, modifierFlags);
    // The empty check comes first because keys[0] needs a chord to read.
    return !keys.isEmpty() && isUsableGlobalShortcut(keys[0]);
}

StoredShortcut shortcutForKeySequence(const QKeySequence& keys) {
    if (keys.isEmpty()) return {};
    const QKeyCombination chord = keys[0];
    for (auto it = keyTable().cbegin(); it != keyTable().cend(); ++it) {
        if (it.value() != chord.key()) continue;
        const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
        // Undoes the mapping of keySequenceForShortcut(): Ctrl+Shift+C gives back code 8 and flags
        // 1179648. Other Qt modifiers, such as the keypad one, are dropped.
        qint64 flags = 0;
        if (modifiers & Qt::ShiftModifier) flags |= shiftFlag;
        if (modifiers & Qt::MetaModifier) flags |= controlFlag;
        if (modifiers & Qt::AltModifier) flags |= optionFlag;
        if (modifiers & Qt::ControlModifier) flags |= commandFlag;
        return {it.key(), flags};
    }
    // A key without a row, such as F16, loses its modifiers too, so no flags are stored without a
    // key code.
    return {};
}

}  // namespace lumivex
