#pragma once

#include "platform/network/HttpsClient.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;
class QTemporaryDir;
class QWidget;

namespace lumivex {

// Shows an image of an article in a small window of our own. The image is downloaded over https,
// decoded here (nothing else ever opens it), and kept as one copy in a folder only we can read,
// named with the extension of the format it decoded as. A newer preview replaces the older one and
// its file; tearDown ends it all. Main thread only.
class MessageImagePreview : public QObject {
    Q_OBJECT
public:
    static inline const QString filePrefix = QStringLiteral("Lumivex Message Image ");
    static constexpr qint64 maximumBytes = 20'000'000;

    explicit MessageImagePreview(std::shared_ptr<HttpsClient> client, QObject* parent = nullptr);
    ~MessageImagePreview() override;

    // Ignored unless the address is https.
    void previewImage(const QUrl& url);
    void tearDownPreview();

    // The temporary copy now shown; none without one.
    const std::optional<QString>& previewFile() const { return previewFile_; }
    bool isRunning() const { return running_ != nullptr; }
    // The image window while it exists.
    QWidget* window() const;

signals:
    // A preview finished (shown or not).
    void finished(bool shown);

private:
    void show(const QImage& image, const QByteArray& format, const QByteArray& bytes);

    std::shared_ptr<HttpsClient> client_;
    std::shared_ptr<HttpsClient::Cancellation> running_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::optional<QString> previewFile_;
    QPointer<QLabel> window_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumivex
