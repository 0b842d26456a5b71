#pragma once

#include "app/Updater.h"
#include "platform/BundleInfo.h"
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
