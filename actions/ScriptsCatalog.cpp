/*
 * Reads, writes and checks the catalog of downloadable scripts. decode turns JSON into the catalog
 * types and reports only problems of form, encode does the reverse, and validate applies the rules
 * on names, paths, sizes and addresses for one kind of catalog. The steps are separate, so a
 * decoded catalog has to go through validate before its paths and URLs are relied on. Failures
 * come back as an ActionError in the variant.
 */
#include "actions/ScriptsCatalog.h"

#include "actions/ScriptFiles.h"
#include "core/DecodingError.h"
#include "core/JsonReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace lumivex {

// Gives the folder, names and extensions that belong to a kind. A kind other than rules gets the
// break action values, and the performer's list of runnable extensions is taken from there.
ScriptCatalogKindInfo ScriptCatalogKindInfo::of(ScriptCatalogKind kind) {
    if (kind == ScriptCatalogKind::rules)
        return {QStringLiteral("Rules"), QStringLiteral("RulesScriptsCatalog"), QStringLiteral("rule-scripts"),
                {QStringLiteral("workflow"), QStringLiteral("scpt"), QStringLiteral("sh"), QStringLiteral("command"),
                 QStringLiteral("zsh"), QStringLiteral("bash")}};
    return {QStringLiteral("Break Actions"), QStringLiteral("ScriptsCatalog"), QStringLiteral("scripts"),
            {QStringLiteral("scpt"), QStringLiteral("workflow"), QStringLiteral("app"), QStringLiteral("py")}};
}

std::variant<ScriptsCatalog, ActionError> ScriptsCatalog::decode(const QByteArray& json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Valid JSON with an array at the top is refused as well, since the reader needs an object.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return ActionError::scripts(QStringLiteral("The scripts catalog is not a JSON object."));
    // The reader reports a bad field by throwing DecodingError. It is caught below, so one bad
    // entry fails the whole catalog instead of yielding a partial one.
    try {
        const JsonReader reader(document.object());
        ScriptsCatalog catalog;
        catalog.schemaVersion = reader.integer(QStringLiteral("schemaVersion"));
        catalog.catalogRevision = reader.integer(QStringLiteral("catalogRevision"));
        const QJsonArray scripts = reader.array(QStringLiteral("scripts"));
        for (int i = 0; i < scripts.size(); ++i) {
            const JsonReader entry = reader.element(QStringLiteral("scripts"), scripts, i);
            DownloadableScript script;
            script.id = entry.string(QStringLiteral("id"));
            script.filename = entry.string(QStringLiteral("filename"));
            script.installationPath = entry.string(QStringLiteral("installationPath"));
            const QJsonArray files = entry.array(QStringLiteral("files"));
            for (int j = 0; j < files.size(); ++j) {
                const JsonReader fileReader = entry.element(QStringLiteral("files"), files, j);
                script.files.append({fileReader.string(QStringLiteral("path")), fileReader.string(QStringLiteral("url")),
                                     fileReader.integer(QStringLiteral("byteCount")),
                                     fileReader.string(QStringLiteral("sha256")),
                                     fileReader.boolean(QStringLiteral("executable"))});
            }
            // These descriptive fields may be absent; those read above are required.
            script.description = entry.optionalString(QStringLiteral("description"));
            script.author = entry.optionalString(QStringLiteral("author"));
            script.requirements = entry.optionalString(QStringLiteral("requirements"));
            script.setup = entry.optionalString(QStringLiteral("setup"));
            script.created = entry.optionalString(QStringLiteral("created"));
            script.updated = entry.optionalString(QStringLiteral("updated"));
            catalog.scripts.append(script);
        }
        return catalog;
    } catch (const DecodingError& error) {
        return ActionError::scripts(QString::fromUtf8(error.what()));
    }
}

// Writes the same keys that decode reads, so a key changed in one must be changed in the other.
QByteArray ScriptsCatalog::encode() const {
    QJsonArray scriptArray;
    for (const DownloadableScript& script : scripts) {
        QJsonArray files;
        for (const ScriptContentFile& file : script.files)
            files.append(QJsonObject{{QStringLiteral("path"), file.path},
                                     {QStringLiteral("url"), file.url},
                                     {QStringLiteral("byteCount"), file.byteCount},
                                     {QStringLiteral("sha256"), file.sha256},
                                     {QStringLiteral("executable"), file.executable}});
        QJsonObject object{{QStringLiteral("id"), script.id},
                           {QStringLiteral("filename"), script.filename},
                           {QStringLiteral("installationPath"), script.installationPath},
                           {QStringLiteral("files"), files}};
        // An absent value leaves its key out instead of writing null or an empty text, so absent
        // and empty remain different.
        const auto put = [&](const char* key, const std::optional<QString>& value) {
            if (value) object.insert(QLatin1String(key), *value);
        };
        put("description", script.description);
        put("author", script.author);
        put("requirements", script.requirements);
        put("setup", script.setup);
        put("created", script.created);
        put("updated", script.updated);
        scriptArray.append(object);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("schemaVersion"), schemaVersion},
                                     {QStringLiteral("catalogRevision"), catalogRevision},
                                     {QStringLiteral("scripts"), scriptArray}})
        .toJson(QJsonDocument::Indented);
}

namespace {

// A set drops duplicates, so equal sizes mean that no value occurs twice. The comparison is
// case-sensitive.
bool allDifferent(const QStringList& values) { return QSet<QString>(values.begin(), values.end()).size() == values.size(); }

// The added slash keeps neighbours apart: "Tool/run" is inside "Tool", but "Tool2/run" is not.
bool isInsideOrEqual(const QString& path, const QString& base) {
    return path == base || path.startsWith(base + QLatin1Char('/'));
}

bool isHexDigest(const QString& text) {
    // A SHA-256 digest has 32 bytes, written as two hex characters each.
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    return true;
}

}  // namespace

// Checks the catalog as a whole first, then each script, then each of its files, and stops at the
// first broken rule. On success the catalog is returned unchanged; nothing is repaired or filtered
// out.
std::variant<ScriptsCatalog, ActionError> ScriptsCatalog::validate(ScriptCatalogKind kind, const ScriptsCatalog& catalog,
                                                                  const MakerSite& site) {
    const auto kindInfo = ScriptCatalogKindInfo::of(kind);
    const auto invalidCatalog = ActionError::scripts(QStringLiteral("Invalid scripts catalog."));
    const auto invalidEntry = ActionError::scripts(QStringLiteral("Invalid script entry."));
    const auto invalidFile = ActionError::scripts(QStringLiteral("Invalid script content file."));

    if (catalog.schemaVersion != 1 || catalog.catalogRevision < 1 || catalog.scripts.size() > maximumScripts)
        return invalidCatalog;
    // Uniqueness is checked across the catalog before any single entry, as two scripts with one
    // installation path would claim the same place on disk.
    QStringList ids, filenames, installationPaths;
    for (const DownloadableScript& script : catalog.scripts) {
        ids << script.id;
        filenames << script.filename;
        installationPaths << script.installationPath;
    }
    if (!allDifferent(ids) || !allDifferent(filenames) || !allDifferent(installationPaths)) return invalidCatalog;

    const QString subfolderPrefix = kindInfo.subfolder + QLatin1Char('/');
    // For break actions this gives "/lumivex/scripts/assets/", and for rules
    // "/lumivex/rule-scripts/assets/".
    const QString assetsPrefix = QStringLiteral("/lumivex/") + kindInfo.pathSegment + QStringLiteral("/assets/");
    for (const DownloadableScript& script : catalog.scripts) {
        // The installation path is a single name without a slash: one item directly inside the
        // kind's subfolder.
        if (!ScriptFiles::isValidRelativePath(script.installationPath) ||
            script.installationPath.contains(QLatin1Char('/')))
            return invalidEntry;
        // The file name, unlike the installation path, includes the subfolder, as in "Break
        // Actions/Stretch.py".
        if (!ScriptFiles::isValidRelativePath(script.filename) || !script.filename.startsWith(subfolderPrefix))
            return invalidEntry;
        if (!kindInfo.runnableExtensions.contains(QFileInfo(script.filename).suffix())) return invalidEntry;
        QStringList paths;
        for (const ScriptContentFile& file : script.files) paths << file.path;
        // Repeated paths are refused because a later file would take the place of an earlier one
        // with the same path.
        if (script.files.isEmpty() || script.files.size() > maximumFiles || !allDifferent(paths)) return invalidEntry;

        // Removing the prefix puts the name on the same footing as the file paths: "Break
        // Actions/Tool.app" becomes "Tool.app".
        const QString runnablePath = script.filename.mid(subfolderPrefix.size());
        bool provided = false;
        // The runnable item may be a file or a folder. "Tool.app" is provided by a file with just
        // that path or by one below it, such as "Tool.app/Contents/Info.plist".
        for (const QString& path : paths) provided = provided || isInsideOrEqual(path, runnablePath);
        // Both conditions are needed: the item must lie within what gets installed, and at least
        // one listed file must supply it.
        if (!isInsideOrEqual(runnablePath, script.installationPath) || !provided)
            return ActionError::scripts(QStringLiteral("The script is missing its runnable content."));

        qint64 total = 0;
        for (const ScriptContentFile& file : script.files) {
            // Keeps each file within the script's own item: with the installation path "Tool.app",
            // a file "Other.app/x" is refused.
            if (!ScriptFiles::isValidRelativePath(file.path) || !isInsideOrEqual(file.path, script.installationPath))
                return invalidFile;
            // Strict mode makes malformed addresses invalid, where Qt's default mode would try to
            // correct them.
            const QUrl url(file.url, QUrl::StrictMode);
            // The host must equal the site's host exactly, so a subdomain does not pass. The
            // trailing slash of the prefix excludes paths that merely begin with a similar name.
            if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != site.host ||
                !url.path().startsWith(assetsPrefix))
                return invalidFile;
            // Negative sizes are refused before the sum, where they would offset other files and
            // hide an excess.
            if (file.byteCount < 0 || file.byteCount > maximumFileBytes) return invalidFile;
            if (!isHexDigest(file.sha256)) return invalidFile;
            total += file.byteCount;
            // Tested after each addition, so the sum exceeds the limit by at most one file's size
            // before the loop ends. A total equal to the limit is accepted.
            if (total > maximumScriptBytes)
                return ActionError::scripts(QStringLiteral("Script content is too large."));
        }
    }
    return catalog;
}

}  // namespace lumivex
