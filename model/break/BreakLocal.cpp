/*
 * Asks for the break's current local part on each call, while a bridge returned earlier keeps the
 * shortcut object it wrapped.
 */
#include "model/break/BreakLocal.h"

#include "model/break/Local.h"

namespace lumivex {

std::shared_ptr<ShortcutInfoBridge> BreakLocal::startShortcut() const {
    return std::make_shared<ShortcutInfoBridge>(breakModel()->local()->startShortcut());
}

void BreakLocal::setStartShortcut(const ShortcutInfoBridge& shortcut) {
    breakModel()->local()->setStartShortcut(shortcut.shortcut());
}

}  // namespace lumivex
