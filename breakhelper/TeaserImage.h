#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumivex::TeaserImage {

// Largest icon file read; anything bigger shows the symbol instead.
inline constexpr qint64 maximumBytes = 2 * 1024 * 1024;

// Where the main program caches message icons: "<group folder>/Library/Messages/Icons".
QString iconFolder();

// The file an icon URL may be read from: a local file whose canonical path lies inside the canonical
// `folder`, with no ".." in the URL, a regular file (never a pipe or device, which could block the
// reader for ever) of at most maximumBytes. None otherwise: the card shows its symbol.
std::optional<QString> allowedFile(const QUrl& url, const QString& folder);

// Reads and decodes the icon on a worker thread and hands the image (null when the URL is not
// allowed or the file is no image) to `done` on the main thread, unless `context` (a main-thread
// object) is gone by then.
void load(const QUrl& url, const QString& folder, QObject* context, std::function<void(QImage)> done);

}  // namespace lumivex::TeaserImage
