#pragma once

#include "core/ShortcutInfo.h"
#include "model/break/BreakPartBridge.h"

#include <memory>

namespace lumivex {

// The selector-based layer's face of a break's local part. The shortcut crosses as the part's own
// object, never a copy: a key code changed through the returned bridge is the break's at once.
class BreakLocal : public BreakPartBridge {
public:
    using BreakPartBridge::BreakPartBridge;

    // A new bridge around the part's own shortcut object.
    std::shared_ptr<ShortcutInfoBridge> startShortcut() const;
    // Stores the bridge's shortcut object itself through the part's setter.
    void setStartShortcut(const ShortcutInfoBridge& shortcut);
};

}  // namespace lumivex
