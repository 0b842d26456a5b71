#pragma once

#include "core/ShortcutInfo.h"
#include "model/settings/SettingsPartBridge.h"

#include <memory>

namespace lumivex {

// The older layer's face of the shortcuts group. A getter wraps the stored ShortcutInfo itself,
// so editing the wrapper edits the settings (seen by the next save, not by observers); a setter
// stores the wrapped object itself.
class SettingsShortcuts : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    std::shared_ptr<ShortcutInfoBridge> start() const;
    void setStart(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> postpone1() const;
    void setPostpone1(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> postpone2() const;
    void setPostpone2(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> skip() const;
    void setSkip(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> pauseIndefinitely() const;
    void setPauseIndefinitely(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> resume() const;
    void setResume(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> reset() const;
    void setReset(const ShortcutInfoBridge& shortcut);
    std::shared_ptr<ShortcutInfoBridge> stopSound() const;
    void setStopSound(const ShortcutInfoBridge& shortcut);
};

}  // namespace lumivex
