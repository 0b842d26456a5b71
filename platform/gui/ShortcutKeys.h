#pragma once

#include "core/ShortcutInfo.h"

#include <QKeySequence>

namespace lumivex {

// A stored shortcut (the key codes and modifier flags the settings keep, as the recorder wrote
// them) as a Qt key combination: the Command flag becomes Ctrl, the Control flag Meta. Empty for
// an empty shortcut or a key with no Qt equivalent.
QKeySequence keySequenceForShortcut(qint64 keyCode, qint64 modifierFlags);
inline QKeySequence keySequenceForShortcut(const ShortcutInfo& shortcut) {
    return shortcut.isEmpty() ? QKeySequence() : keySequenceForShortcut(shortcut.keyCode(), shortcut.modifierFlags());
}

}  // namespace lumivex
