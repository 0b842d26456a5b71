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
// Any shortcut value with keyCode(), modifierFlags() and isEmpty().
template <typename Shortcut>
QKeySequence keySequenceForShortcut(const Shortcut& shortcut) {
    return shortcut.isEmpty() ? QKeySequence() : keySequenceForShortcut(shortcut.keyCode(), shortcut.modifierFlags());
}

// The reverse, for the first chord of a recorded sequence: the empty shortcut (key code 0) for an
// empty sequence or a key that has no stored code.
StoredShortcut shortcutForKeySequence(const QKeySequence& keys);

}  // namespace lumivex
