#pragma once

#include <QKeySequence>

namespace lumivex {

// A shortcut as the settings store it: the recorder's key code and modifier flags.
struct StoredShortcut {
    qint64 keyCode = 0;
    qint64 modifierFlags = 0;
};

// A stored shortcut (the key codes and modifier flags the settings keep, as the recorder wrote
// them) as a Qt key combination: the Command flag becomes Ctrl, the Control flag Meta. Empty for
// an empty shortcut or a key with no Qt equivalent.
QKeySequence keySequenceForShortcut(qint64 keyCode, qint64 modifierFlags);

// Whether a combination may be a global shortcut: it holds Ctrl, Alt or Super, or its key is a
// function key. Any other key (Escape, Backspace, a letter, with Shift or not) would be taken away
// from every program on the desktop.
bool isUsableGlobalShortcut(QKeyCombination chord);
bool isUsableGlobalShortcut(qint64 keyCode, qint64 modifierFlags);

// The combination a stored shortcut is put to use with, as a menu key and a global hot key (any
// value with keyCode(), modifierFlags() and isEmpty()): none for the empty shortcut and for one no
// global shortcut may be (a bare key that earlier versions recorded, kept as stored but never used).
template <typename Shortcut>
QKeySequence usableKeySequenceForShortcut(const Shortcut& shortcut) {
    if (shortcut.isEmpty() || !isUsableGlobalShortcut(shortcut.keyCode(), shortcut.modifierFlags())) return {};
    return keySequenceForShortcut(shortcut.keyCode(), shortcut.modifierFlags());
}

// The reverse, for the first chord of a recorded sequence: the empty shortcut (key code 0) for an
// empty sequence or a key that has no stored code.
StoredShortcut shortcutForKeySequence(const QKeySequence& keys);

}  // namespace lumivex
