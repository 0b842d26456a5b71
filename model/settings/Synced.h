#pragma once

#include "model/settings/Settings.h"

#include <QJsonValue>
#include <QStringList>

namespace lumivex {

// The order in which breaks are listed: break identifiers, highest priority first.
class Settings::Synced : public Observable {
public:
    Synced() = default;
    // Read leniently: a "breakPriorities" that is not a list is empty, an entry that is not a text
    // is left out (both noted).
    explicit Synced(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // Takes the whole dictionary of the old preferences ("breakPriorities" at its top level).
    void importVersion2(const QJsonValue& value);

    const QStringList& breakPriorities() const { return breakPriorities_; }
    void setBreakPriorities(QStringList identifiers) {
        setAndNotify(breakPriorities_, std::move(identifiers), QStringLiteral("breakPriorities"));
    }

private:
    QStringList breakPriorities_;
};

}  // namespace lumivex
