/*
 * Reads a key code and its modifier flags from JSON, either strictly or with a fallback, and
 * writes the pair back under the same two keys, so both readers understand what encode stores.
 */
#include "core/ShortcutInfo.h"

namespace lumivex {

ShortcutInfo::ShortcutInfo(const JsonReader& reader)
    : keyCode_(reader.integer(QStringLiteral("keyCode"))),
      modifierFlags_(reader.integer(QStringLiteral("modifierFlags"))) {}

ShortcutInfo ShortcutInfo::readOr(const JsonReader& parent, const QString& key, const ShortcutInfo& fallback) {
    const auto reader = parent.objectOr(key);
    // Only the two numbers are taken over; the change stamp is a new object's, not the fallback's.
    if (!reader) return ShortcutInfo(fallback.keyCode(), fallback.modifierFlags());
    return ShortcutInfo(reader->integerOr(QStringLiteral("keyCode"), fallback.keyCode()),
                        reader->integerOr(QStringLiteral("modifierFlags"), fallback.modifierFlags()));
}

void ShortcutInfo::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("keyCode"), keyCode_);
    object.insert(QStringLiteral("modifierFlags"), modifierFlags_);
}

QString ShortcutInfo::description() const {
    if (isEmpty()) return QStringLiteral("ShortcutInfo: is empty");
    return QStringLiteral("ShortcutInfo: keyCode: %1, modifierFlags: %2").arg(keyCode_).arg(modifierFlags_);
}

// A null pointer is replaced by a new empty shortcut, because the forwarding methods dereference
// shortcut_ without a check.
ShortcutInfoBridge::ShortcutInfoBridge(std::shared_ptr<ShortcutInfo> shortcut)
    : shortcut_(shortcut ? std::move(shortcut) : std::make_shared<ShortcutInfo>()) {}

}  // namespace lumivex
