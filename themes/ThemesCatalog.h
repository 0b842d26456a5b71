#pragma once

#include "core/JsonReader.h"
#include "themes/ThemeInfo.h"
#include "themes/ThemesError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumivex {

// One file a catalog theme downloads into its package's "Documents" folder.
struct ThemeContentFile {
    QString path;
    QString url;
    qint64 byteCount = 0;
    QString sha256;

    bool operator==(const ThemeContentFile&) const = default;
};

// One theme the maker offers.
struct CatalogTheme {
    QString id;
    QString name;
    ThemeInfo info;
    std::optional<QString> thumbnailURL;
    QList<ThemeContentFile> files;
    bool retired = false;

    bool operator==(const CatalogTheme&) const = default;
};

// The theme catalog: fetched from the maker's site, shipped with the program and cached in the
// library folder. Unknown keys are ignored and not written back.
struct ThemesCatalog {
    static constexpr qint64 maximumFiles = 10'000;
    static constexpr qint64 maximumFileBytes = 25'000'000;
    static constexpr qint64 maximumThemeBytes = 100'000'000;

    qint64 schemaVersion = 1;
    qint64 catalogRevision = 1;
    QList<CatalogTheme> themes;

    bool operator==(const ThemesCatalog&) const = default;

    // Throws DecodingError: a required key missing, a wrong type, an address that does not read.
    static ThemesCatalog decode(const JsonReader& reader);
    static ThemesCatalog decode(const QByteArray& json);
    QJsonObject encode() const;

    // The catalog unchanged when every rule holds; else the first broken rule's `invalid` error.
    static ThemesResult<ThemesCatalog> validate(const ThemesCatalog& catalog);
    // Whether the text can stand as one file or folder name.
    static bool isValidPathComponent(const QString& text);
    // Whether the text is a safe relative path inside a package.
    static bool isValidRelativePath(const QString& text);

    // The first entry with this id / name (exact), if any.
    const CatalogTheme* themeWithID(const QString& id) const;
    const CatalogTheme* themeNamed(const QString& name) const;
};

}  // namespace lumivex
