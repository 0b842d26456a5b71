#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lumivex::AppGroup {

// A group identifier is reverse-DNS: two or more non-empty labels of [A-Za-z0-9-] joined by
// dots. This also keeps it a single, harmless folder name.
bool isValidIdentifier(const QString& groupIdentifier);

// The folder of an application group, "$XDG_DATA_HOME/<group identifier>/", as a directory file
// URL (with a trailing slash). None for an invalid identifier. The folder is neither created nor
// checked here.
std::optional<QUrl> containerURL(const QString& groupIdentifier);

}  // namespace lumivex::AppGroup
