/*
 * Loads a message icon from the icon folder without blocking the caller on reading or decoding.
 * load() has allowedFile() check the path on the calling thread, reads the file on a worker and
 * posts the image back through the HandOver.
 */
#include "breakhelper/TeaserImage.h"

#include "core/GroupContainer.h"

#include "platform/HandOver.h"
#include "platform/WorkerPool.h"

#include <QFile>
#include <QFileInfo>

namespace lumivex::TeaserImage {

// Empty without a group container, and allowedFile() refuses an empty folder.
QString iconFolder() {
    const auto group = GroupContainer::groupContainerURL();
    if (!group) return {};
    return group->toLocalFile() + QStringLiteral("/Library/Messages/Icons");
}

std::optional<QString> allowedFile(const QUrl& url, const QString& folder) {
    if (!url.isValid() || !url.isLocalFile() || folder.isEmpty()) return std::nullopt;
    const QString raw = url.toLocalFile();
    // Whole path parts are compared, so a name like "a..b.png" passes.
    if (raw.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(raw);
    const QString canonical = file.canonicalFilePath();
    // The added slash keeps out sibling folders: "/x/Icons" does not admit "/x/IconsOld/a.png".
    // Either canonical path is empty when its file does not exist.
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    const QFileInfo target(canonical);
    if (!target.isFile() || target.size() > maximumBytes) return std::nullopt;
    return canonical;
}

void load(const QUrl& url, const QString& folder, QObject* context, std::function<void(QImage)> done) {
    const auto path = allowedFile(url, folder);
    WorkerPool::run([path, handOver = HandOver::to(context), done = std::move(done)]() mutable {
        QImage image;
        if (path) {
            QFile file(*path);
            // Checked again on the open file: it may have grown since it was examined.
            if (file.open(QIODevice::ReadOnly) && file.size() <= maximumBytes) {
                // Asking for one byte beyond the limit reveals a file that grew after the size
                // check; it is then dropped, not decoded cut off.
                const QByteArray bytes = file.read(maximumBytes + 1);
                if (bytes.size() <= maximumBytes) image = QImage::fromData(bytes);
            }
        }
        // Posted on failure too, so the receiver gets a null image.
        handOver.post([done = std::move(done), image = std::move(image)] { done(image); });
    });
}

}  // namespace lumivex::TeaserImage
