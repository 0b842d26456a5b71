#include "model/settings/Synced.h"

#include "core/Version2Import.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumivex {

Settings::Synced::Synced(const JsonReader& reader) {
    const QString key = QStringLiteral("breakPriorities");
    const QJsonArray array = reader.array(key);
    QStringList identifiers;
    identifiers.reserve(array.size());
    for (int i = 0; i < array.size(); ++i)
        identifiers.append(JsonReader::toString(array.at(i), reader.pathOf(key) + QStringLiteral("[%1]").arg(i)));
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
    notifyChanged(QStringLiteral("breakPriorities"));
}

}  // namespace lumivex
