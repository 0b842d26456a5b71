/*
 * Keeps the shortcuts in fields driven by one table, which construction, reading, encoding and the
 * description all loop over. Every field holds an object from construction on, so the loops
 * dereference without a null check.
 */
#include "model/settings/Shortcuts.h"

#include <QStringList>

namespace lumivex {

// Each key is both the JSON name and the name observers are told, so renaming one loses the saved
// shortcut. Table order is also the order in description().
const Settings::Shortcuts::Entry Settings::Shortcuts::entries[8] = {
    {&Shortcuts::start_, "start"},
    {&Shortcuts::postpone1_, "postpone1"},
    {&Shortcuts::postpone2_, "postpone2"},
    {&Shortcuts::skip_, "skip"},
    {&Shortcuts::pauseIndefinitely_, "pauseIndefinitely"},
    {&Shortcuts::resume_, "resume"},
    {&Shortcuts::reset_, "reset"},
    {&Shortcuts::stopSound_, "stopSound"},
};

Settings::Shortcuts::Shortcuts() {
    for (const Entry& entry : entries) this->*entry.field = std::make_shared<ShortcutInfo>();
}

// The default constructor runs first because replace() compares with the object already in the
// field.
Settings::Shortcuts::Shortcuts(const JsonReader& reader) : Shortcuts() {
    for (const Entry& entry : entries) {
        replace(entry.field,
                std::make_shared<ShortcutInfo>(ShortcutInfo::readOr(reader, QLatin1String(entry.key), ShortcutInfo())),
                entry.key);
    }
}

void Settings::Shortcuts::replace(Field field, std::shared_ptr<ShortcutInfo> shortcut, const char* key) {
    // Null becomes an empty shortcut, which keeps every field dereferenceable.
    if (!shortcut) shortcut = std::make_shared<ShortcutInfo>();
    // Compared by value before the move: an equal but separate object is still stored, yet
    // observers hear nothing.
    const bool changed = !(*(this->*field) == *shortcut);
    this->*field = std::move(shortcut);
    if (changed) notifyChanged(QLatin1String(key));
}

void Settings::Shortcuts::encode(QJsonObject& object) const {
    for (const Entry& entry : entries) {
        QJsonObject shortcut;
        (this->*entry.field)->encode(shortcut);
        object.insert(QLatin1String(entry.key), shortcut);
    }
}

QString Settings::Shortcuts::description() const {
    QStringList codes;
    for (const Entry& entry : entries) codes.append(QString::number((this->*entry.field)->keyCode()));
    return QStringLiteral("Shortcuts: ") + codes.join(QStringLiteral(", "));
}

}  // namespace lumivex
