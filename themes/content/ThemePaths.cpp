/*
 * Judges names and paths purely as text, and asks the file system only when links must be resolved
 * before the same prefix test decides.
 */
#include "themes/content/ThemePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lumivex::ThemePaths {

bool isValidPathComponent(const QString& text) {
    return !text.isEmpty() && !text.startsWith(QLatin1Char('.')) && !text.contains(QLatin1Char('/')) &&
           !text.contains(QLatin1Char('\\')) && !text.contains(QChar(u'\0'));
}

bool isValidRelativePath(const QString& text) {
    if (text.isEmpty()) return false;
    // The split keeps empty parts, so "/a", "a//b" and "a/" all fail here.
    for (const QString& part : text.split(QLatin1Char('/')))
        if (!isValidPathComponent(part)) return false;
    return true;
}

bool isInside(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    // The closing slash keeps "/lib/Themes2" from counting as inside "/lib/Themes".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

bool resolvesInside(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    if (info.exists()) return isInside(info.canonicalFilePath(), folder);
    // exists() follows links, so a dangling one gets this far; cleanPath folds ".." before the
    // prefix is compared.
    return !info.isSymLink() && isInside(QDir::cleanPath(path), folder);
}

}  // namespace lumivex::ThemePaths
