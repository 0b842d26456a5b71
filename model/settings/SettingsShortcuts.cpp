/*
 * Generates a getter and setter pair for each shortcut from one macro, so all of them share the
 * same wrapping and storing.
 */
#include "model/settings/SettingsShortcuts.h"

#include "model/settings/Shortcuts.h"

namespace lumivex {
namespace {

// Copies the pointer, not the shortcut, which is what lets edits to the wrapper reach the
// settings.
std::shared_ptr<ShortcutInfoBridge> wrap(const std::shared_ptr<ShortcutInfo>& shortcut) {
    return std::make_shared<ShortcutInfoBridge>(shortcut);
}

}  // namespace

// Both names must exist alike in this class and in the shortcuts group: (start, setStart) defines
// start(), which wraps shortcuts()->start(), and setStart(), which passes the wrapped pointer to
// shortcuts()->setStart().
#define LUMIVEX_SHORTCUT_BRIDGE(getter, setter)                                                     \
    std::shared_ptr<ShortcutInfoBridge> SettingsShortcuts::getter() const {                         \
        return wrap(document()->shortcuts()->getter());                                             \
    }                                                                                               \
    void SettingsShortcuts::setter(const ShortcutInfoBridge& shortcut) {                            \
        document()->shortcuts()->setter(shortcut.shortcut());                                       \
    }

LUMIVEX_SHORTCUT_BRIDGE(start, setStart)
LUMIVEX_SHORTCUT_BRIDGE(postpone1, setPostpone1)
LUMIVEX_SHORTCUT_BRIDGE(postpone2, setPostpone2)
LUMIVEX_SHORTCUT_BRIDGE(skip, setSkip)
LUMIVEX_SHORTCUT_BRIDGE(pauseIndefinitely, setPauseIndefinitely)
LUMIVEX_SHORTCUT_BRIDGE(resume, setResume)
LUMIVEX_SHORTCUT_BRIDGE(reset, setReset)
LUMIVEX_SHORTCUT_BRIDGE(stopSound, setStopSound)

#undef LUMIVEX_SHORTCUT_BRIDGE

}  // namespace lumivex
