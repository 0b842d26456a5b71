#pragma once

#include "platform/BundleInfo.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace lumivex {

// One release in the update feed.
struct UpdateRelease {
    QString version;     // "1.2.0"
    QString build;       // "1200"
    QString title;
    QString notes;       // what is new, plain text
    QUrl downloadPage;   // offered only when it is an https address
};

struct UpdateCheckResult {
    enum class Outcome { updateAvailable, upToDate, failed };
    Outcome outcome = Outcome::failed;
    std::optional<UpdateRelease> release;
    QString error;
    bool userInitiated = false;
};

// Reads the release feed over HTTPS and tells the user what is new, with a link to the download
// page. It never downloads or runs anything else: installing is left to the user and their
// package manager.
//
// The feed is a JSON object {"releases": [{"version", "build", "title", "notes", "downloadPage"}]}.
class Updater : public QObject {
    Q_OBJECT
public:
    using Presenter = std::function<void(const UpdateCheckResult&)>;
    // Feeds larger than this are refused.
    static constexpr qint64 maximumFeedSize = 1 << 20;

    Updater(BundleInfo info, std::function<QString()> feedAddress, QObject* parent = nullptr);
    ~Updater() override;

    // Checks run only on the user's request.
    void checkForUpdates(bool userInitiated = true);
    bool isChecking() const { return !reply_.isNull(); }

    // The newest release of the feed that is newer than `currentVersion`; none when there is none.
    // A feed that is not of the expected form sets error.
    static std::optional<UpdateRelease> newestRelease(const QByteArray& feed, const QString& currentVersion,
                                                      QString* error);

    // Shows the result; the default one uses a message box (nothing for "up to date" unless the
    // user asked).
    void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
    // TLS settings of the feed request (tests trust their own certificate here).
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }

private:
    void finished(QNetworkReply* reply, bool userInitiated);
    void present(const UpdateCheckResult& result);
    static void showInMessageBox(const UpdateCheckResult& result);

    BundleInfo info_;
    std::function<QString()> feedAddress_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QSslConfiguration ssl_ = QSslConfiguration::defaultConfiguration();
    Presenter presenter_;
};

}  // namespace lumivex
