#pragma once

#include "core/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace lumivex {

// One theme's record in "State.json".
struct ThemeInstallation {
    bool installed = false;
    bool hidden = false;
    // The content digest as the catalog or the bundle delivered the package; none for themes the
    // library does not manage.
    std::optional<QString> managedDigest;

    bool operator==(const ThemeInstallation&) const = default;
};

// "State.json": the records by theme id.
struct ThemeLibraryState {
    qint64 schemaVersion = 1;
    QMap<QString, ThemeInstallation> themes;

    bool operator==(const ThemeLibraryState&) const = default;

    // Throws DecodingError.
    static ThemeLibraryState decode(const JsonReader& reader);
    static ThemeLibraryState decode(const QByteArray& json);
    QJsonObject encode() const;
};

}  // namespace lumivex
