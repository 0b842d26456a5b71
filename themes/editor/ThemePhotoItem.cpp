/*
 * Wraps a local file as an importable picture that hands over its bytes asynchronously, and picks
 * the file extension for a list of MIME types.
 */
#include "themes/editor/ThemePhotoItem.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QCoreApplication>

namespace lumivex {
namespace {

class FilePhotoItem final : public ThemePhotoItem {
public:
    explicit FilePhotoItem(QString path) : path_(std::move(path)) {}

    QStringList contentTypes() const override { return {QMimeDatabase().mimeTypeForFile(path_).name()}; }
    QString displayName() const override { return QFileInfo(path_).fileName(); }

    // The queued lambda holds its own copies of the path and the callback, so the item itself may
    // be gone by the time it runs.
    void loadData(Loaded done) override {
        // Answered from the event loop, as a picture from elsewhere would be.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [path = path_, done = std::move(done)] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                done(std::nullopt, QStringLiteral("%1: %2").arg(path, file.errorString()));
                return;
            }
            const QByteArray bytes = file.readAll();
            // An empty result is passed on as no data and no error, so the caller has to handle
            // both values being absent.
            if (bytes.isEmpty()) done(std::nullopt, std::nullopt);
            else done(bytes, std::nullopt);
        }, Qt::QueuedConnection);
    }

private:
    QString path_;
};

}  // namespace

std::shared_ptr<ThemePhotoItem> ThemePhotoItem::file(const QString& path) { return std::make_shared<FilePhotoItem>(path); }

// A name beginning with "image/" counts even when the database doesn't know it. The first image
// type settles the result: without a preferred suffix it gives "jpg" at once, and later types are
// not looked at.
QString photoExtension(const QStringList& contentTypes) {
    const QMimeDatabase database;
    for (const QString& name : contentTypes) {
        const QMimeType type = database.mimeTypeForName(name);
        const bool image = name.startsWith(QLatin1String("image/")) ||
                           (type.isValid() && type.inherits(QStringLiteral("image/x-generic")));
        if (!image) continue;
        const QString suffix = type.isValid() ? type.preferredSuffix() : QString();
        return suffix.isEmpty() ? QStringLiteral("jpg") : suffix;
    }
    return QStringLiteral("jpg");
}

}  // namespace lumivex
