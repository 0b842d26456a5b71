#pragma once

#include <QString>

// The path rules of theme packages: names that stay one plain folder entry, and containment.
namespace lumivex::ThemePaths {

// Whether the text can stand as one file or folder name: not empty, no "/" or "\", no NUL, and not
// beginning with "." (so neither "..", nor a working folder of the library).
bool isValidPathComponent(const QString& text);
// Whether the text is a relative path of such names.
bool isValidRelativePath(const QString& text);
// Whether a canonical path lies strictly inside a canonical folder (both non-empty).
bool isInside(const QString& path, const QString& folder);
// Whether an absolute path below the canonical `folder` still lies inside it once every link on the
// way is resolved. Where nothing is at the path, its plain form counts; a dangling link never stays.
bool resolvesInside(const QString& path, const QString& folder);

}  // namespace lumivex::ThemePaths
