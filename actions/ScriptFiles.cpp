/*
 * Decides whether a script name is acceptable and which real file it stands for, and writes files
 * atomically. The checks build on each other: the text of the name comes first, then its
 * resolution against the folder with links followed, and for scripts to be run also the depth, the
 * subfolder and the file type.
 */
#include "actions/ScriptFiles.h"

#include "core/FinderOrder.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace lumivex {

bool ScriptFiles::isValidRelativePath(const QString& path) {
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QChar(u'\0'))) return false;
    const QStringList components = path.split(QLatin1Char('/'));
    // Splitting "/a" or "a//b" gives an empty component and "a/../b" gives one starting with a
    // dot, so one test refuses all three.
    for (const QString& component : components)
        if (component.isEmpty() || component.startsWith(QLatin1Char('.'))) return false;
    return true;
}

std::optional<QString> ScriptFiles::resolveInside(const QString& folder, const QString& relativePath) {
    if (folder.isEmpty() || !isValidRelativePath(relativePath)) return std::nullopt;
    // canonicalFilePath() is empty for an item that does not exist, which covers a missing folder
    // here and a missing or broken target below.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return std::nullopt;
    const QString target = QFileInfo(QDir(folder).filePath(relativePath)).canonicalFilePath();
    if (target.isEmpty() || target == root) return std::nullopt;
    // The closing slash matters: without it "/home/u/Scripts2/a" would count as inside
    // "/home/u/Scripts". A root of "/" already has one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!target.startsWith(prefix)) return std::nullopt;
    return target;
}

std::optional<QString> ScriptFiles::resolveRunnable(const QString& folder, const QString& filename,
                                                    const QString& subfolder, QString* why) {
    const auto refuse = [&](const QString& reason) -> std::optional<QString> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // resolveInside tests this too; asking first gives the caller a more exact reason.
    if (!isValidRelativePath(filename)) return refuse(QStringLiteral("the script name is not a plain file name"));
    const QStringList components = filename.split(QLatin1Char('/'));
    // With the subfolder "Break Actions", "a.py" and "Break Actions/a.py" pass, while "Other/a.py"
    // and "Break Actions/x/a.py" are refused.
    if (components.size() > 2 || (components.size() == 2 && components.first() != subfolder))
        return refuse(QStringLiteral("scripts run only from the scripts folder or its \"%1\" folder").arg(subfolder));
    const auto resolved = resolveInside(folder, filename);
    if (!resolved) return refuse(QStringLiteral("the script is missing or lies outside the scripts folder"));
    if (!QFileInfo(*resolved).isFile()) return refuse(QStringLiteral("the script is not a file"));
    return resolved;
}

QCollator ScriptFiles::finderCollator() { return zarvo_finderCollator(); }

bool ScriptFiles::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Unable to create the folder %1.").arg(folder);
        return false;
    }
    // The writer returns a text on failure and nothing on success, so a set value means that the
    // write failed.
    if (const auto failure = AtomicFile::write(path, bytes)) {
        if (error) *error = *failure;
        return false;
    }
    return true;
}

}  // namespace lumivex
