#pragma once

#include "actions/ActionError.h"
#include "platform/MakerSite.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace lumivex {

// The two kinds of downloadable scripts and everything that follows from the kind.
enum class ScriptCatalogKind { actions, rules };

struct ScriptCatalogKindInfo {
    // Subfolder of the scripts folder.
    QString subfolder;
    // Bundle resource name, cache folder name and prefix of the fetch-date keys.
    QString catalogName;
    // Path segment on the web site.
    QString pathSegment;
    QStringList runnableExtensions;

    static ScriptCatalogKindInfo of(ScriptCatalogKind kind);
};

struct ScriptContentFile {
    QString path;
    QString url;
    qint64 byteCount = 0;
    QString sha256;
    bool executable = false;

    bool operator==(const ScriptContentFile&) const = default;
};

struct DownloadableScript {
    QString id;
    QString filename;
    QString installationPath;
    QList<ScriptContentFile> files;
    std::optional<QString> description;
    std::optional<QString> author;
    std::optional<QString> requirements;
    std::optional<QString> setup;
    std::optional<QString> created;
    std::optional<QString> updated;

    bool operator==(const DownloadableScript&) const = default;
};

// A catalog of downloadable scripts: a JSON object with "schemaVersion", "catalogRevision" and
// "scripts".
struct ScriptsCatalog {
    static constexpr qint64 maximumScripts = 500;
    static constexpr qint64 maximumFiles = 500;
    static constexpr qint64 maximumFileBytes = 25'000'000;
    static constexpr qint64 maximumScriptBytes = 100'000'000;

    qint64 schemaVersion = 1;
    qint64 catalogRevision = 1;
    QList<DownloadableScript> scripts;

    bool operator==(const ScriptsCatalog&) const = default;

    // Every key is required but the six optional texts of a script; other keys are ignored.
    static std::variant<ScriptsCatalog, ActionError> decode(const QByteArray& json);
    QByteArray encode() const;

    // The catalog when every rule holds; else the first broken rule's message (a scripts error).
    static std::variant<ScriptsCatalog, ActionError> validate(ScriptCatalogKind kind, const ScriptsCatalog& catalog,
                                                             const MakerSite& site = {});
};

}  // namespace lumivex
