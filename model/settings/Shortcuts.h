#pragma once

#include "core/ShortcutInfo.h"
#include "model/settings/Settings.h"

namespace lumivex {

// The global keyboard shortcuts of the eight commands that act on all breaks. Each field is a
// shared ShortcutInfo: changing one in place notifies nobody (it takes a new change stamp); only
// replacing a field can.
class Settings::Shortcuts : public Observable {
public:
    // Eight separate empty shortcuts.
    Shortcuts();
    // Shortcut by shortcut: a missing one is empty; one that is not an object is empty too, and a
    // key code or flags that cannot be read is 0 (both noted); the others keep what was stored.
    explicit Shortcuts(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    using Field = std::shared_ptr<ShortcutInfo> Shortcuts::*;

    // The latest change stamp of the group and of its shortcuts.
    quint64 contentStamp() const {
        return std::max(changeStamp(), latestChangeStamp(start_, postpone1_, postpone2_, skip_, pauseIndefinitely_,
                                                         resume_, reset_, stopSound_));
    }

    const std::shared_ptr<ShortcutInfo>& start() const { return start_; }
    void setStart(std::shared_ptr<ShortcutInfo> shortcut) { replace(&Shortcuts::start_, std::move(shortcut), "start"); }
    const std::shared_ptr<ShortcutInfo>& postpone1() const { return postpone1_; }
    void setPostpone1(std::shared_ptr<ShortcutInfo> shortcut) {
        replace(&Shortcuts::postpone1_, std::move(shortcut), "postpone1");
    }
    const std::shared_ptr<ShortcutInfo>& postpone2() const { return postpone2_; }
    void setPostpone2(std::shared_ptr<ShortcutInfo> shortcut) {
        replace(&Shortcuts::postpone2_, std::move(shortcut), "postpone2");
    }
    const std::shared_ptr<ShortcutInfo>& skip() const { return skip_; }
    void setSkip(std::shared_ptr<ShortcutInfo> shortcut) { replace(&Shortcuts::skip_, std::move(shortcut), "skip"); }
    const std::shared_ptr<ShortcutInfo>& pauseIndefinitely() const { return pauseIndefinitely_; }
    void setPauseIndefinitely(std::shared_ptr<ShortcutInfo> shortcut) {
        replace(&Shortcuts::pauseIndefinitely_, std::move(shortcut), "pauseIndefinitely");
    }
    const std::shared_ptr<ShortcutInfo>& resume() const { return resume_; }
    void setResume(std::shared_ptr<ShortcutInfo> shortcut) { replace(&Shortcuts::resume_, std::move(shortcut), "resume"); }
    const std::shared_ptr<ShortcutInfo>& reset() const { return reset_; }
    void setReset(std::shared_ptr<ShortcutInfo> shortcut) { replace(&Shortcuts::reset_, std::move(shortcut), "reset"); }
    const std::shared_ptr<ShortcutInfo>& stopSound() const { return stopSound_; }
    void setStopSound(std::shared_ptr<ShortcutInfo> shortcut) {
        replace(&Shortcuts::stopSound_, std::move(shortcut), "stopSound");
    }

private:
    struct Entry {
        Field field;
        const char* key;
    };
    static const Entry entries[8];

    // An equal shortcut (same key code and flags) replaces the object without a notification.
    void replace(Field field, std::shared_ptr<ShortcutInfo> shortcut, const char* key);

    std::shared_ptr<ShortcutInfo> start_;
    std::shared_ptr<ShortcutInfo> postpone1_;
    std::shared_ptr<ShortcutInfo> postpone2_;
    std::shared_ptr<ShortcutInfo> skip_;
    std::shared_ptr<ShortcutInfo> pauseIndefinitely_;
    std::shared_ptr<ShortcutInfo> resume_;
    std::shared_ptr<ShortcutInfo> reset_;
    std::shared_ptr<ShortcutInfo> stopSound_;
};

}  // namespace lumivex
