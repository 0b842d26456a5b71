/*
 * Reads, writes and imports the priority list of breaks. Stored settings are filtered into a
 * complete list first and then set in one step, while old preferences are read directly into the
 * field.
 */
#include "model/settings/Synced.h"

#include "core/Version2Import.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumivex {

Settings::Synced::Synced(const JsonReader& reader) {
    const QString key = QStringLiteral("breakPriorities");
    if (!reader.contains(key)) return;
    const QJsonValue value = reader.object().value(key);
    if (!value.isArray()) {
        reader.noteReadAsDefault(key);
        return;
    }
    // Identifier by identifier: an entry that is not a text names no break and is left out; the
    // others keep their order.
    const QJsonArray array = value.toArray();
    QStringList identifiers;
    identifiers.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        // The noted index is the place in the stored list: ["a", 3, "b"] gives a and b, and notes
        // breakPriorities[1].
        if (array.at(i).isString())
            identifiers.append(array.at(i).toString());
        else
            reader.noteReadAsDefault(key + QStringLiteral("[%1]").arg(i));
    }
    setBreakPriorities(std::move(identifiers));
}

void Settings::Synced::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("breakPriorities"), QJsonArray::fromStringList(breakPriorities_));
}

QString Settings::Synced::description() const {
    return QStringLiteral("Synced: %1 break identifiers").arg(breakPriorities_.size());
}

void Settings::Synced::importVersion2(const QJsonValue& value) {
    if (!value.isObject()) return;
    Version2Import::readStringArray(breakPriorities_, QStringLiteral("breakPriorities"), value.toObject());
    // The import bypasses the setter, so this call tells observers, whether or not the list
    // differs.
    notifyChanged(QStringLiteral("breakPriorities"));
}

}  // namespace lumivex
