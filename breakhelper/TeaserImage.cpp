#include "breakhelper/TeaserImage.h"

#include "core/GroupContainer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <map>
#include <mutex>

namespace lumivex::TeaserImage {

QString iconFolder() {
    const auto group = GroupContainer::groupContainerURL();
    if (!group) return {};
    return group->toLocalFile() + QStringLiteral("/Library/Messages/Icons");
}

std::optional<QString> allowedFile(const QUrl& url, const QString& folder) {
    if (!url.isValid() || !url.isLocalFile() || folder.isEmpty()) return std::nullopt;
    const QString raw = url.toLocalFile();
    if (raw.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(raw);
    const QString canonical = file.canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    const QFileInfo target(canonical);
    if (!target.isFile() || target.size() > maximumBytes) return std::nullopt;
    return canonical;
}

namespace {

// Who waits for which load. Only the main thread touches this table: the worker carries nothing but
// the number of its entry, so no guard or callback is shared with it.
struct Waiting {
    QPointer<QObject> context;
    std::function<void(QImage)> done;
};
std::map<quint64, Waiting>& waiting() {
    static std::map<quint64, Waiting> table;
    return table;
}

// Images read and not yet handed over, by ticket: filled by the workers, emptied by the main thread,
// under a lock of our own. The image (and the call that wakes the main thread) is handed over under
// it, not only through Qt's event queue, so the thread checker sees the hand-over too.
std::mutex finishedLock;
std::map<quint64, QImage>& finished() {
    static std::map<quint64, QImage> table;
    return table;
}

void deliverFinished() {
    std::map<quint64, QImage> ready;
    {
        const std::lock_guard lock(finishedLock);
        ready.swap(finished());
    }
    for (auto& [ticket, image] : ready) {
        const auto entry = waiting().find(ticket);
        if (entry == waiting().end()) continue;
        const Waiting receiver = std::move(entry->second);
        waiting().erase(entry);
        if (receiver.context) receiver.done(std::move(image));
    }
}

}  // namespace

void load(const QUrl& url, const QString& folder, QObject* context, std::function<void(QImage)> done) {
    static quint64 lastTicket = 0;
    const quint64 ticket = ++lastTicket;
    waiting().emplace(ticket, Waiting{context, std::move(done)});
    const auto path = allowedFile(url, folder);
    QThreadPool::globalInstance()->start([path, ticket] {
        QImage image;
        if (path) {
            QFile file(*path);
            // Checked again on the open file: it may have grown since it was examined.
            if (file.open(QIODevice::ReadOnly) && file.size() <= maximumBytes) {
                const QByteArray bytes = file.read(maximumBytes + 1);
                if (bytes.size() <= maximumBytes) image = QImage::fromData(bytes);
            }
        }
        // Handed over whole: the worker keeps no copy of the image. The application outlives every load.
        const std::lock_guard lock(finishedLock);
        finished().emplace(ticket, std::move(image));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { deliverFinished(); }, Qt::QueuedConnection);
    });
}

}  // namespace lumivex::TeaserImage
