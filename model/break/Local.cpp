/*
 * Keeps the shortcut that starts a break. The stored pointer is dereferenced without a check when
 * encoding, describing and comparing, so the default constructor creates an empty shortcut and the
 * setter turns null into one.
 */
#include "model/break/Local.h"

#include "core/Version2Import.h"

namespace lumivex {

Break::Local::Local() : startShortcut_(std::make_shared<ShortcutInfo>()) {}

Break::Local::Local(const JsonReader& reader) : Local() {
    setStartShortcut(std::make_shared<ShortcutInfo>(
        ShortcutInfo::readOr(reader, QStringLiteral("startShortcut"), ShortcutInfo())));
}

void Break::Local::encode(QJsonObject& object) const {
    QJsonObject shortcut;
    startShortcut_->encode(shortcut);
    object.insert(QStringLiteral("startShortcut"), shortcut);
}

QString Break::Local::description() const { return QStringLiteral("Local: ") + startShortcut_->description(); }

void Break::Local::setStartShortcut(std::shared_ptr<ShortcutInfo> value) {
    if (!value) value = std::make_shared<ShortcutInfo>();
    // Compares contents, not pointers, and must come before the move, which empties the argument
    // and drops the old object.
    const bool same = *value == *startShortcut_;
    // Stored even when equal, so that later changes in place to the given object reach this break.
    startShortcut_ = std::move(value);
    if (!same) notifyChanged(QStringLiteral("startShortcut"));
}

void Break::Local::importVersion2(const QJsonValue& config) {
    if (!config.isObject()) return;
    Version2Import::readShortcut(startShortcut_, QStringLiteral("startShortcut"), config.toObject());
    notifyChanged(QStringLiteral("startShortcut"));
}

}  // namespace lumivex
