/*
 * Downloads a picture, decodes it and shows it in a window, one at a time. previewImage cancels
 * the running download and starts its own; the completion checks and decodes the reply, and show
 * writes the file and fills the window. A failure on the way emits finished(false), while a
 * cancelled download emits nothing. Folder and window are made on first need and reused.
 */
#include "messages/pane/MessageImagePreview.h"

#include "messages/pane/MessageLinkPolicy.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QUuid>

namespace lumivex {

MessageImagePreview::MessageImagePreview(std::shared_ptr<HttpsClient> client, QObject* parent)
    : QObject(parent), client_(std::move(client)) {}

// The flag is cleared first because a completion may outlive this object and holds its own copy.
// The window has no parent, so it must be closed here.
MessageImagePreview::~MessageImagePreview() {
    *alive_ = false;
    tearDownPreview();
}

QWidget* MessageImagePreview::window() const { return window_.data(); }

void MessageImagePreview::previewImage(const QUrl& url) {
    if (!isOpenableLink(url) || !client_) return;
    if (running_) running_->cancel();
    auto cancellation = std::make_shared<HttpsClient::Cancellation>();
    running_ = cancellation;
    HttpsClient::Request request;
    request.url = url;
    request.maximumBytes = maximumBytes;
    client_->get(request, cancellation, [this, alive = alive_, cancellation](HttpsClient::Response response) {
        // Both tests use captured copies. A cancelled download must stop here, or the reset below
        // would drop the handle of the newer one.
        if (!*alive || cancellation->isCancelled()) return;
        running_.reset();
        if (response.failure != HttpsClient::Failure::none) {
            log::line(QStringLiteral("Unable to preview Message image: %1").arg(response.errorString));
            emit finished(false);
            return;
        }
        if (!response.isSuccess() || !response.mimeType.startsWith(QLatin1String("image/"))) {
            emit finished(false);
            return;
        }
        QBuffer buffer(&response.body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Asked before read(), as the reader reports no format once the image has been read.
        const QByteArray format = reader.format();
        const QImage image = reader.read();
        if (image.isNull() || format.isEmpty()) {
            log::line(QStringLiteral("Unable to preview Message image: %1").arg(reader.errorString()));
            emit finished(false);
            return;
        }
        show(image, format, response.body);
    });
}

void MessageImagePreview::show(const QImage& image, const QByteArray& format, const QByteArray& bytes) {
    if (!folder_) {
        // QTemporaryDir makes its folder readable by us alone.
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumivex-preview-XXXXXX"));
        // Dropping the failed folder lets the next preview try again.
        if (!folder_->isValid()) {
            log::line(QStringLiteral("Unable to preview Message image: %1").arg(folder_->errorString()));
            folder_.reset();
            emit finished(false);
            return;
        }
    }
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = folder_->filePath(filePrefix + uuid + QLatin1Char('.') + QString::fromLatin1(format).toLower());
    if (const auto failure = AtomicFile::write(path, bytes)) {
        log::line(QStringLiteral("Unable to preview Message image: %1").arg(*failure));
        emit finished(false);
        return;
    }
    // The old file goes only after the new one is written, so a failed write leaves the previous
    // preview intact.
    if (previewFile_) QFile::remove(*previewFile_);
    previewFile_ = path;

    if (!window_) {
        window_ = new QLabel;
        // Closing deletes the window and window_ turns null, so the next preview makes another.
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setAlignment(Qt::AlignCenter);
        window_->setWindowTitle(tr("Image"));
    }
    QSize size = image.size();
    // Each side is limited on its own: 4000 by 3000 on a 1920 by 1000 screen gives 1536 by 800, in
    // which the picture becomes 1066 by 800. Smaller pictures keep their size.
    if (const QScreen* screen = window_->screen()) size = size.boundedTo(screen->availableSize() * 0.8);
    window_->setPixmap(QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    window_->resize(size);
    window_->show();
    window_->raise();
    window_->activateWindow();
    emit finished(true);
}

// May be called repeatedly, since each step copes with what is already gone. Resetting the folder
// also deletes it from disk.
void MessageImagePreview::tearDownPreview() {
    if (running_) running_->cancel();
    running_.reset();
    if (window_) window_->close();
    if (previewFile_) QFile::remove(*previewFile_);
    previewFile_.reset();
    folder_.reset();
}

}  // namespace lumivex
