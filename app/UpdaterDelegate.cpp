/*
 * Keeps the update preferences in UserDefaults and decides when an automatic check is due.
 * Preferences that were never stored read as defaults, so a fresh installation has checks switched
 * on. checkIfDue() compares the last check's date with the interval and starts the Updater, which
 * is created on first use and gets its feed address from the bundle version and the stored level.
 */
#include "app/UpdaterDelegate.h"

namespace lumivex {

ZarvoUpdaterDelegate::ZarvoUpdaterDelegate(std::shared_ptr<UserDefaults> defaults, BundleInfo info, QString siteRoot)
    : defaults_(std::move(defaults)), info_(std::move(info)), siteRoot_(std::move(siteRoot)) {}

Updater& ZarvoUpdaterDelegate::updaterController() {
    // The updater gets a function instead of a finished address, so a changed level counts from
    // the next check on.
    if (!updater_) updater_ = std::make_unique<Updater>(info_, [this] { return feedAddress(); });
    return *updater_;
}

bool ZarvoUpdaterDelegate::secure() const {
    if (!defaults_->objectForKey(secureKey).isValid()) return true;
    return defaults_->boolForKey(secureKey);
}

void ZarvoUpdaterDelegate::setSecure(bool secure) { defaults_->setBool(secure, secureKey); }

bool ZarvoUpdaterDelegate::automaticallyChecksForUpdates() const {
    return !defaults_->objectForKey(automaticChecksKey).isValid() || defaults_->boolForKey(automaticChecksKey);
}

void ZarvoUpdaterDelegate::setAutomaticallyChecksForUpdates(bool on) { defaults_->setBool(on, automaticChecksKey); }

double ZarvoUpdaterDelegate::updateCheckInterval() const {
    const double stored = defaults_->doubleForKey(checkIntervalKey);
    return stored > 0 ? stored : defaultCheckInterval;
}

void ZarvoUpdaterDelegate::setUpdateCheckInterval(double seconds) { defaults_->setDouble(seconds, checkIntervalKey); }

ZarvoStatsController::UpdaterSettings ZarvoUpdaterDelegate::usagePingSettings() {
    const ZarvoStatsController::UpdaterSettings read{automaticallyChecksForUpdates(), updateCheckInterval(),
                                                     qint64(level())};
    // Too short an interval is replaced in the store, but the caller still gets the value as it
    // was read; the default shows from the next read.
    if (read.checkInterval < minimumCheckInterval) setUpdateCheckInterval(defaultCheckInterval);
    return read;
}

bool ZarvoUpdaterDelegate::checkIfDue(Date now) {
    if (!automaticallyChecksForUpdates()) return false;
    const auto last = defaults_->dateForKey(lastCheckKey);
    // The first launch starts the interval; a clock set back starts it again.
    if (!last || now < *last) {
        defaults_->setDate(now, lastCheckKey);
        return false;
    }
    if (now.timeIntervalSince(*last) < updateCheckInterval()) return false;
    // Stored before the request starts, so a failed check also waits a full interval. With an
    // interval of 3600 seconds, a call after 3599 does nothing and one after 3600 checks.
    defaults_->setDate(now, lastCheckKey);
    updaterController().checkForUpdates(false);
    return true;
}

bool ZarvoUpdaterDelegate::isBeta() const {
    return info_.stringForKey(QStringLiteral("CFBundleIconFile")).value_or(QString()) == QStringLiteral("AppIconBeta");
}

// A stored level other than 0 wins. A stored 0 holds only for a build that doesn't count as beta;
// otherwise 1 is written over it. With nothing stored, the result is saved too, so this getter can
// change the defaults.
quint64 ZarvoUpdaterDelegate::level() {
    const QVariant stored = defaults_->objectForKey(levelKey);
    const qint64 value = stored.isValid() ? defaults_->integerForKey(levelKey) : 0;
    // Any bundle version that isn't four characters long counts as beta: "1200" doesn't, "12001"
    // does.
    const bool beta = info_.bundleVersion().size() != 4 || isBeta();
    if (stored.isValid() && value != 0) return quint64(value);
    if (stored.isValid() && !beta) return 0;
    setLevel(beta ? 1 : 0);
    return beta ? 1 : 0;
}

void ZarvoUpdaterDelegate::setLevel(qint64 level) { defaults_->setInteger(level, levelKey); }

QString ZarvoUpdaterDelegate::feedAddress() {
    return QStringLiteral("%1/appcast/?prod=%2&ed=%3&from=%4&rel=%5")
        .arg(siteRoot_, QStringLiteral("lumivex"), QStringLiteral("direct"), info_.bundleVersion(),
             level() == 1 ? QStringLiteral("beta") : QStringLiteral("gen"));
}

}  // namespace lumivex
