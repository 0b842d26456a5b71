#pragma once

#include "platform/Trash.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumivex {

// Installs the sounds and scripts that ship with the program into the user's folders, keeping a
// manifest ("Manifest.lvupdates") in each destination so that an item the user changed or deleted
// is not put back, while a newer version of a shipped item (a new " [v<tag>]" in its shipped name)
// replaces the older copy. Failures are logged, never reported: the launch goes on.
class DefaultDataInstaller {
public:
    static inline const QString manifestName = QStringLiteral("Manifest.lvupdates");
    static inline const QString obsoleteName = QStringLiteral("Obsolete.json");
    static inline const QString breakActionsFolderName = QStringLiteral("Break Actions");

    // resourcesPath: the folder that holds the shipped "Sounds" and "Scripts" folders;
    // groupFolderPath: the application-group folder (default destination).
    DefaultDataInstaller(std::shared_ptr<Trash> trash, QString resourcesPath, QString groupFolderPath);

    // From the shipped folder F (plus subfolder S) into destination D (default: group folder + F;
    // plus S). False when something could not be installed (a full disk): what did not come is
    // still missing from the manifest, so a later install brings it.
    bool installDefaultDataFromFolderNamed(const QString& folderName,
                                           const std::optional<QString>& destinationPath = std::nullopt,
                                           const std::optional<QString>& subfolderName = std::nullopt);

    // The shipped scripts into the user's scripts folder (after moving loose scripts of the old
    // layout into "Break Actions"). A folder that cannot be written now is skipped and logged, and
    // stays the user's setting. False when the folder could not be written.
    bool installScripts(const QString& scriptsFolderPath);
    void migrateLegacyBreakActionScripts(const QString& scriptsFolderPath);
    bool canWriteToScriptsDirectory(const QString& scriptsFolderPath);
    // Whether a failed install is logged (on by default; retries of one already logged are quiet).
    void setLogsFailures(bool logs) { logsFailures_ = logs; }

    // The version tag of a shipped name (text between " [v" and the next "]"); none without one.
    static std::optional<QString> versionTag(const QString& name);
    // The name with its " [v<tag>]" removed.
    static QString installedName(const QString& name);
    // A name read from a shipped list is used only when it names one item of the folder itself.
    static bool isSinglePathComponent(const QString& name);

private:
    bool trash(const QString& path) const;
    bool copyItem(const QString& source, const QString& destination, bool executable, QString* error) const;

    std::shared_ptr<Trash> trash_;
    QString resourcesPath_;
    QString groupFolderPath_;
    bool logsFailures_ = true;
};

}  // namespace lumivex
