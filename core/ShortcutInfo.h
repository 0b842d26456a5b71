#pragma once

#include "core/JsonReader.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace lumivex {

// One keyboard shortcut: a key code and modifier flags; key code 0 means no shortcut.
// Shared by reference (held by std::shared_ptr): a bridge changes the holder's very object, without
// notice but with a new change stamp.
class ShortcutInfo {
public:
    ShortcutInfo() = default;
    ShortcutInfo(qint64 keyCode, qint64 modifierFlags) : keyCode_(keyCode), modifierFlags_(modifierFlags) {}
    // "keyCode" and "modifierFlags" are both required.
    explicit ShortcutInfo(const JsonReader& reader);
    // The shortcut under `key`, read leniently: a key code or flags that cannot be read is the
    // fallback's (noted); anything but an object is the fallback.
    static ShortcutInfo readOr(const JsonReader& parent, const QString& key, const ShortcutInfo& fallback);
    // An empty shortcut is written like any other.
    void encode(QJsonObject& object) const;

    qint64 keyCode() const { return keyCode_; }
    void setKeyCode(qint64 keyCode) {
        keyCode_ = keyCode;
        stamp_.touch();
    }
    qint64 modifierFlags() const { return modifierFlags_; }
    void setModifierFlags(qint64 flags) {
        modifierFlags_ = flags;
        stamp_.touch();
    }

    bool isEmpty() const { return keyCode_ == 0; }
    void reset() {
        keyCode_ = 0;
        modifierFlags_ = 0;
        stamp_.touch();
    }
    quint64 changeStamp() const { return stamp_.value(); }

    // "ShortcutInfo: is empty" or "ShortcutInfo: keyCode: 12, modifierFlags: 1048576"
    QString description() const;

    bool operator==(const ShortcutInfo&) const = default;

private:
    qint64 keyCode_ = 0;
    qint64 modifierFlags_ = 0;
    ChangeStamp stamp_;
};

// The selector-based face of a ShortcutInfo: wraps the very object it was made with.
class ShortcutInfoBridge {
public:
    ShortcutInfoBridge() : shortcut_(std::make_shared<ShortcutInfo>()) {}
    ShortcutInfoBridge(qint64 keyCode, qint64 modifierFlags)
        : shortcut_(std::make_shared<ShortcutInfo>(keyCode, modifierFlags)) {}
    explicit ShortcutInfoBridge(std::shared_ptr<ShortcutInfo> shortcut);

    const std::shared_ptr<ShortcutInfo>& shortcut() const { return shortcut_; }

    qint64 keyCode() const { return shortcut_->keyCode(); }
    void setKeyCode(qint64 keyCode) { shortcut_->setKeyCode(keyCode); }
    qint64 modifierFlags() const { return shortcut_->modifierFlags(); }
    void setModifierFlags(qint64 flags) { shortcut_->setModifierFlags(flags); }
    bool isEmpty() const { return shortcut_->isEmpty(); }
    void reset() { shortcut_->reset(); }
    QString description() const { return shortcut_->description(); }

private:
    std::shared_ptr<ShortcutInfo> shortcut_;
};

}  // namespace lumivex
