#pragma once

#include "themes/ThemeInfo.h"
#include "themes/ThemeLibraryState.h"
#include "themes/ThemesCatalog.h"

#include <QString>

#include <optional>

namespace lumivex {

// One row of the theme list: a package of the library folder, installed or a catalog theme's
// placeholder. Built in memory, never stored.
struct LibraryTheme {
    QString id;
    // The package folder's name without ".lvtheme"; may differ from the metadata's name.
    QString name;
    ThemeInfo info;
    ThemeInstallation state;
    // The package's "Thumbnail.png" when it has one.
    std::optional<QString> thumbnailPath;
    std::optional<CatalogTheme> catalogEntry;
    // Why the package's metadata cannot be read (missing, not JSON, of the wrong types); such a
    // theme is listed so the user learns of it, and can neither be chosen nor previewed.
    std::optional<QString> unreadable;

    bool operator==(const LibraryTheme&) const = default;
};

}  // namespace lumivex
