#pragma once

#include "analytics/ZarvoStatsController.h"
#include "app/Updater.h"
#include "platform/BundleInfo.h"
#include "platform/Date.h"
#include "platform/UserDefaults.h"

#include <QString>

#include <memory>

namespace lumivex {

// The program's one delegate of the software updater: owns the updater, answers its feed address,
// and keeps the two update preferences (secure downloads, release level).
class ZarvoUpdaterDelegate {
public:
    static inline const QString secureKey = QStringLiteral("SoftwareUpdateSecure");
    static inline const QString levelKey = QStringLiteral("SoftwareUpdateLevel");
    static inline const QString automaticChecksKey = QStringLiteral("SoftwareUpdateAutomaticChecks");
    static inline const QString checkIntervalKey = QStringLiteral("SoftwareUpdateCheckInterval");
    static inline const QString lastCheckKey = QStringLiteral("SoftwareUpdateLastCheckDate");
    static constexpr double defaultCheckInterval = 604800;
    static constexpr double minimumCheckInterval = 3600;

    // siteRoot: the maker's web site without a trailing slash.
    ZarvoUpdaterDelegate(std::shared_ptr<UserDefaults> defaults, BundleInfo info, QString siteRoot);

    // Made on first use with this object answering its feed address.
    Updater& updaterController();

    // Kept for the Updates pane; the feed is read over HTTPS whatever it says.
    bool secure() const;
    void setSecure(bool secure);
    // 0 general releases, 1 betas; a beta build never stays at 0.
    quint64 level();
    void setLevel(qint64 level);
    // Automatic checks (on unless switched off) and the seconds between them (a week unless set).
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    double updateCheckInterval() const;
    void setUpdateCheckInterval(double seconds);
    // The three settings as the usage ping reports them, read as they are; an interval under an
    // hour is then raised to a week, so a too-eager setting left from elsewhere does not stay.
    ZarvoStatsController::UpdaterSettings usagePingSettings();
    // Checks when automatic checks are on and the interval has passed since the last check (or
    // since the first launch); true when it checked.
    bool checkIfDue(Date now);

    // The icon-file test of a beta build.
    bool isBeta() const;

    QString feedAddress();

private:
    std::shared_ptr<UserDefaults> defaults_;
    BundleInfo info_;
    QString siteRoot_;
    std::unique_ptr<Updater> updater_;
};

}  // namespace lumivex
