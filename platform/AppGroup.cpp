/*
 * Maps a group identifier to a folder URL under the user's data directory. The identifier is
 * checked before it is joined to the path, so a slash or ".." cannot lead outside that directory.
 */
#include "platform/AppGroup.h"

#include <QDir>
#include <QStandardPaths>

namespace lumivex::AppGroup {

bool isValidIdentifier(const QString& groupIdentifier) {
    const QStringList labels = groupIdentifier.split(QLatin1Char('.'));
    if (labels.size() < 2) return false;
    for (const QString& label : labels) {
        // The split keeps empty parts, so "com..app" and "com." are both refused here.
        if (label.isEmpty()) return false;
        for (const QChar c : label) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
            if (!ok) return false;
        }
    }
    return true;
}

std::optional<QUrl> containerURL(const QString& groupIdentifier) {
    if (!isValidIdentifier(groupIdentifier)) return std::nullopt;
    // $XDG_DATA_HOME, or ~/.local/share when it is not set.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) return std::nullopt;
    // The final slash makes relative URLs resolve inside the folder instead of replacing its name.
    return QUrl::fromLocalFile(QDir(dataHome).filePath(groupIdentifier) + QLatin1Char('/'));
}

}  // namespace lumivex::AppGroup
