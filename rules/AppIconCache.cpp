/*
 * Finds an application's icon by resolving its identifier to a desktop entry, reading the Icon
 * value there and loading it from a file or the icon theme. Successful results go into a map that
 * later calls consult first.
 */
#include "rules/AppIconCache.h"

#include "platform/DesktopEntries.h"

#include <QFileInfo>

namespace lumivex {

AppIconCache& AppIconCache::shared() {
    static AppIconCache cache;
    return cache;
}

std::optional<QString> AppIconCache::applicationPath(const QString& applicationIdentifier) {
    if (const auto entry = DesktopEntries::withId(applicationIdentifier)) return entry->path;
    // The executable lookup is a fallback for absolute paths, tried after the id lookup fails.
    if (applicationIdentifier.startsWith(QLatin1Char('/')))
        if (const auto entry = DesktopEntries::forExecutable(applicationIdentifier)) return entry->path;
    return std::nullopt;
}

std::optional<QIcon> AppIconCache::icon(const QString& applicationIdentifier) {
    if (const auto found = icons_.constFind(applicationIdentifier); found != icons_.constEnd()) return *found;
    const auto path = applicationPath(applicationIdentifier);
    if (!path) return std::nullopt;
    const auto entry = DesktopEntries::read(*path);
    if (!entry || entry->icon.isEmpty()) return std::nullopt;
    // An absolute Icon names a file; otherwise it is a name in the icon theme.
    const QFileInfo file(entry->icon);
    if (file.isAbsolute() && !file.isFile()) return std::nullopt;
    const QIcon image = file.isAbsolute() ? QIcon(entry->icon) : QIcon::fromTheme(entry->icon);
    if (image.isNull()) return std::nullopt;
    // Keyed by the identifier as given, so an application asked for by id and by path is kept
    // twice.
    icons_.insert(applicationIdentifier, image);
    return image;
}

}  // namespace lumivex
