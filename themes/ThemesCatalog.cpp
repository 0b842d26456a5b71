/*
 * Reads, writes and checks the list of themes on offer. Decoding settles whether the JSON has the
 * right shape and whether its addresses parse, while validate() applies the rules on ids, names,
 * paths, HTTPS and sizes. A decoded catalog has therefore not passed those rules yet, and callers
 * run decode() and then validate() before using it. The lookups at the end search the entries in
 * catalog order.
 */
#include "themes/ThemesCatalog.h"

#include "core/AbstractJSON.h"
#include "themes/content/ThemePaths.h"

#include <QJsonArray>
#include <QSet>

namespace lumivex {

namespace {

// An address the catalog gives must read as one; the scheme rules are the validation's.
QString readAddress(const JsonReader& reader, const QString& key, const QString& text) {
    // Strict mode matters here: QUrl's default tolerant mode would repair a stray percent sign or
    // a space instead of reporting the address as invalid.
    if (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid())
        reader.fail(key, QStringLiteral("invalid URL string"));
    return text;
}

// A SHA-256 digest has 32 bytes, so its hexadecimal text has exactly 64 characters. Letters of
// either case pass, which means that code comparing digests as text has to allow for the case.
bool isHexDigest(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

bool isHttps(const QString& address) { return QUrl(address).scheme() == QLatin1String("https"); }

}  // namespace

ThemesCatalog ThemesCatalog::decode(const JsonReader& reader) {
    ThemesCatalog catalog;
    catalog.schemaVersion = reader.integer(QStringLiteral("schemaVersion"));
    catalog.catalogRevision = reader.integer(QStringLiteral("catalogRevision"));
    const QJsonArray themes = reader.array(QStringLiteral("themes"));
    for (int i = 0; i < themes.size(); ++i) {
        const JsonReader entry = reader.element(QStringLiteral("themes"), themes, i);
        CatalogTheme theme;
        theme.id = entry.string(QStringLiteral("id"));
        theme.name = entry.string(QStringLiteral("name"));
        theme.info = ThemeInfo::decode(entry.object(QStringLiteral("info")));
        // A missing thumbnail is allowed and stays unset; one that is present must parse, or the
        // whole decoding fails.
        if (const auto thumbnail = entry.optionalString(QStringLiteral("thumbnailURL")))
            theme.thumbnailURL = readAddress(entry, QStringLiteral("thumbnailURL"), *thumbnail);
        // An entry without "files" gets an empty list. encode() writes that list as an empty
        // array, so the key appears in the output even when it was absent from the input.
        if (const auto files = entry.optionalArray(QStringLiteral("files"))) {
            for (int j = 0; j < files->size(); ++j) {
                const JsonReader file = entry.element(QStringLiteral("files"), *files, j);
                theme.files.append({file.string(QStringLiteral("path")),
                                    readAddress(file, QStringLiteral("url"), file.string(QStringLiteral("url"))),
                                    file.integer(QStringLiteral("byteCount")), file.string(QStringLiteral("sha256"))});
            }
        }
        theme.retired = entry.optionalBoolean(QStringLiteral("retired")).value_or(false);
        catalog.themes.append(theme);
    }
    return catalog;
}

ThemesCatalog ThemesCatalog::decode(const QByteArray& json) { return decode(JsonReader(AbstractJSON::parseObject(json))); }

QJsonObject ThemesCatalog::encode() const {
    QJsonArray entries;
    for (const CatalogTheme& theme : themes) {
        QJsonArray files;
        for (const ThemeContentFile& file : theme.files)
            files.append(QJsonObject{{QStringLiteral("path"), file.path},
                                     {QStringLiteral("url"), file.url},
                                     {QStringLiteral("byteCount"), file.byteCount},
                                     {QStringLiteral("sha256"), file.sha256}});
        QJsonObject entry{{QStringLiteral("id"), theme.id},
                          {QStringLiteral("name"), theme.name},
                          {QStringLiteral("info"), theme.info.encode()},
                          {QStringLiteral("files"), files},
                          {QStringLiteral("retired"), theme.retired}};
        if (theme.thumbnailURL) entry.insert(QStringLiteral("thumbnailURL"), *theme.thumbnailURL);
        entries.append(entry);
    }
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("catalogRevision"), catalogRevision},
            {QStringLiteral("themes"), entries}};
}

bool ThemesCatalog::isValidPathComponent(const QString& text) { return ThemePaths::isValidPathComponent(text); }

bool ThemesCatalog::isValidRelativePath(const QString& text) { return ThemePaths::isValidRelativePath(text); }

// Works in two passes. The first looks for duplicate ids and names across the whole catalog, so a
// duplicate in the last entry is reported before a bad path in the first one. The second checks
// each theme by itself and stops at the first failure.
ThemesResult<ThemesCatalog> ThemesCatalog::validate(const ThemesCatalog& catalog) {
    const auto unsupported = ThemesError::invalid(QStringLiteral("Unsupported or invalid Themes catalog."));
    if (catalog.schemaVersion != 1 || catalog.catalogRevision < 1) return unsupported;
    QSet<QString> ids;
    QSet<QString> names;
    for (const CatalogTheme& theme : catalog.themes) {
        if (ids.contains(theme.id)) return unsupported;
        ids.insert(theme.id);
        // Names that differ only in case count as duplicates ("Clock" and "clock"), while ids are
        // compared exactly.
        const QString lower = theme.name.toLower();
        if (names.contains(lower)) return unsupported;
        names.insert(lower);
    }
    for (const CatalogTheme& theme : catalog.themes) {
        QSet<QString> paths;
        // The set drops repeated paths, so a size below that of the file list reveals a duplicate.
        // For example, "a.png" and "A.png" leave one path for two files, and the theme is refused.
        for (const ThemeContentFile& file : theme.files) paths.insert(file.path.toLower());
        if (!isValidPathComponent(theme.id) || !isValidPathComponent(theme.name) || theme.info.version < 0 ||
            theme.info.identifier != theme.id || paths.size() != theme.files.size() || theme.files.size() > maximumFiles)
            return ThemesError::invalid(QStringLiteral("Invalid metadata for %1.").arg(theme.name));
        // An empty root document is accepted as "none given". Image names have no such exception:
        // each listed one must be a valid relative path.
        bool pathsValid = theme.info.rootDocument.isEmpty() || isValidRelativePath(theme.info.rootDocument);
        for (const QString& image : theme.info.imageNames) pathsValid = pathsValid && isValidRelativePath(image);
        if (!pathsValid) return ThemesError::invalid(QStringLiteral("Invalid local document path for %1.").arg(theme.name));
        if (theme.thumbnailURL && !isHttps(*theme.thumbnailURL))
            return ThemesError::invalid(QStringLiteral("Thumbnails require HTTPS."));
        // Each size is known to lie between 0 and 25,000,000 before it is added, and the limit is
        // tested after each addition, so the sum cannot overflow. Four files of the largest size
        // reach exactly 100,000,000 and pass; one more byte fails.
        qint64 total = 0;
        for (const ThemeContentFile& file : theme.files) {
            if (!isValidRelativePath(file.path) || !isHttps(file.url) || file.byteCount < 0 ||
                file.byteCount > maximumFileBytes || !isHexDigest(file.sha256))
                return ThemesError::invalid(QStringLiteral("Invalid content file for %1.").arg(theme.name));
            total += file.byteCount;
            if (total > maximumThemeBytes) return ThemesError::invalid(QStringLiteral("Theme content is too large."));
        }
    }
    return catalog;
}

// The pointer leads into this catalog's own list, so it must not be kept after the list changes or
// the catalog is destroyed.
const CatalogTheme* ThemesCatalog::themeWithID(const QString& id) const {
    for (const CatalogTheme& theme : themes)
        if (theme.id == id) return &theme;
    return nullptr;
}

// The comparison is exact, although validate() treats names differing in case as the same: "clock"
// does not find "Clock".
const CatalogTheme* ThemesCatalog::themeNamed(const QString& name) const {
    for (const CatalogTheme& theme : themes)
        if (theme.name == name) return &theme;
    return nullptr;
}

}  // namespace lumivex
