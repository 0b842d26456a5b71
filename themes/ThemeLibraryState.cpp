/*
 * Converts the theme records between JSON and a map keyed by theme id. The byte overload parses
 * the text and hands the object to the reader overload; encode() writes the same keys back. The
 * schema version is carried through both ways without being compared to a supported one.
 */
#include "themes/ThemeLibraryState.h"

#include "core/AbstractJSON.h"

namespace lumivex {

ThemeLibraryState ThemeLibraryState::decode(const JsonReader& reader) {
    ThemeLibraryState state;
    state.schemaVersion = reader.integer(QStringLiteral("schemaVersion"));
    const JsonReader records = reader.object(QStringLiteral("themes"));
    for (auto it = records.object().constBegin(); it != records.object().constEnd(); ++it) {
        const JsonReader record = records.object(it.key());
        state.themes.insert(it.key(), ThemeInstallation{record.boolean(QStringLiteral("installed")),
                                                        record.boolean(QStringLiteral("hidden")),
                                                        record.optionalString(QStringLiteral("managedDigest"))});
    }
    return state;
}

ThemeLibraryState ThemeLibraryState::decode(const QByteArray& json) {
    return decode(JsonReader(AbstractJSON::parseObject(json)));
}

QJsonObject ThemeLibraryState::encode() const {
    QJsonObject records;
    for (auto it = themes.constBegin(); it != themes.constEnd(); ++it) {
        QJsonObject record{{QStringLiteral("installed"), it->installed}, {QStringLiteral("hidden"), it->hidden}};
        // No digest is written as a missing key, so a theme with none stays distinct from one
        // whose digest is an empty text.
        if (it->managedDigest) record.insert(QStringLiteral("managedDigest"), *it->managedDigest);
        records.insert(it.key(), record);
    }
    return {{QStringLiteral("schemaVersion"), schemaVersion}, {QStringLiteral("themes"), records}};
}

}  // namespace lumivex
