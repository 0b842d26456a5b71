#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumivex::ThemePictures {

// The one check of what a theme's pictures may be, for the break page and the theme editor alike:
// whatever Qt's image readers read, and the formats the web engine draws that this machine may
// have no reader for (WebP, AVIF), known by their signature.

// Why the picture cannot be shown on a break page, if it cannot: read from its header only.
std::optional<QString> problem(QIODevice* device);
std::optional<QString> problem(const QString& file);
// Whether the bytes read as a picture the page shows, whatever the name says.
bool isPicture(QIODevice* device);
// The file name patterns of those formats, for a file dialog's filter ("*.png", "*.webp", ...).
QStringList fileNamePatterns();

}  // namespace lumivex::ThemePictures
