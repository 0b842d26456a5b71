/*
 * Counts launches and days of use in the defaults and puts a few figures into the query of a
 * roughly weekly request. A launch calls prepare, which writes the counters first, then pings if
 * one is due, then starts two repeating timers for updateUsage and sendStats. pingQuery reads the
 * launch count back from the defaults, so the counting has to come before the send. The controller
 * must be owned by a shared_ptr, because its callbacks reach it through weak_from_this and do
 * nothing once it is gone.
 */
#include "analytics/ZarvoStatsController.h"

#include "core/DateHelpers.h"
#include "core/DisplayStringHelpers.h"

#include <algorithm>
#include <limits>

namespace lumivex {

namespace {

const QString launchesKey = QStringLiteral("ZarvoStatsLaunches");
const QString lastVersionKey = QStringLiteral("ZarvoStatsLastVersion");
const QString lastReleaseKey = QStringLiteral("ZarvoStatsLastRelease");
// The same text as statsInstallDateKey in WeeklyReportBuilder.h; both names must keep pointing at
// one stored date.
const QString installDateKey = QStringLiteral("ZarvoStatsInstallDate");
const QString installVersionKey = QStringLiteral("ZarvoStatsInstallVersion");
const QString installReleaseKey = QStringLiteral("ZarvoStatsInstallRelease");
const QString identifierKey = QStringLiteral("ZarvoStatsIdentifier");
const QString usageDateKey = QStringLiteral("ZarvoStatsUsageDate");
const QString usageDaysKey = QStringLiteral("ZarvoStatsUsageDays");
const QString lastAttemptDateKey = QStringLiteral("ZarvoStatsLastAttemptDate");
const QString lastSentDateKey = QStringLiteral("ZarvoStatsLastSentDate");

QVariant textOrNothing(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// A count one higher, kept at the largest number rather than wrapped to a negative one; a stored
// count below zero is read as none.
qint64 countedOnce(qint64 stored) {
    const qint64 count = std::max<qint64>(stored, 0);
    // Comparing before adding matters, since signed overflow is undefined in C++. A stored -5
    // becomes 1, and the largest value stays as it is.
    return count < std::numeric_limits<qint64>::max() ? count + 1 : count;
}

}  // namespace

ZarvoStatsController::ZarvoStatsController(Services services) : services_(std::move(services)) {}

void ZarvoStatsController::prepare() {
    UserDefaults& defaults = *services_.defaults;
    const std::optional<Date> installDate = defaults.dateForKey(installDateKey);
    const std::optional<Date> lastSent = defaults.dateForKey(lastSentDateKey);
    // A first launch stores 1 here, which pingQuery then reports as "ux=3"; from the second launch
    // on it is "ux=2".
    defaults.setObject(countedOnce(defaults.integerForKey(launchesKey)), launchesKey);
    defaults.setObject(textOrNothing(services_.version), lastVersionKey);
    defaults.setObject(textOrNothing(services_.build), lastReleaseKey);
    const Date now = services_.clock->now();
    // The install date alone marks a first launch, so the install version and release keep their
    // first values while the last version and release are rewritten at each launch.
    if (!installDate) {
        defaults.setDate(now, installDateKey);
        defaults.setObject(textOrNothing(services_.version), installVersionKey);
        defaults.setObject(textOrNothing(services_.build), installReleaseKey);
    }
    if (!defaults.objectForKey(identifierKey).isValid())
        defaults.setObject(services_.uuids->make().toString(QUuid::WithoutBraces).toUpper(), identifierKey);
    updateUsage();
    if (!lastSent || zarvo_differenceInWeeksTo(*lastSent, now) >= 1) sendStats();
    const std::weak_ptr<ZarvoStatsController> weak = weak_from_this();
    // 46800 seconds are 13 hours, so a program left running for days still has its days of use
    // counted.
    usageTimer_ = services_.timers->scheduledTimer(usageInterval, true, [weak](Timer&) {
        if (const auto self = weak.lock()) self->updateUsage();
    });
    pingTimer_ = services_.timers->scheduledTimer(pingInterval, true, [weak](Timer&) {
        if (const auto self = weak.lock()) self->sendStats();
    });
}

void ZarvoStatsController::updateUsage() {
    UserDefaults& defaults = *services_.defaults;
    const Date now = services_.clock->now();
    const std::optional<Date> usageDate = defaults.dateForKey(usageDateKey);
    // The stored date moves only when a day is counted. Any nonzero difference adds one, so a gap
    // of five days adds one day and a second launch on the same day adds none.
    if (usageDate && zarvo_differenceInDaysTo(*usageDate, now) == 0) return;
    defaults.setDate(now, usageDateKey);
    defaults.setObject(countedOnce(defaults.integerForKey(usageDaysKey)), usageDaysKey);
}

QString ZarvoStatsController::pingQuery() const {
    const UpdaterSettings updater = services_.updaterSettings ? services_.updaterSettings() : UpdaterSettings{};
    // The updater never downloads by itself, so automatic checks are mode 3.
    const QString mode = updater.automaticallyChecks ? QStringLiteral("3") : QStringLiteral("2");
    // Without an updaterSettings function the defaults apply: 604800 seconds gives "uf=1", next to
    // "um=3" and "ul=0". Exactly 100000 and exactly 2000000 also fall in band 1.
    const QString band = updater.checkInterval < 100000    ? QStringLiteral("0")
                         : updater.checkInterval <= 2000000 ? QStringLiteral("1")
                                                            : QStringLiteral("2");
    const QList<QPair<QString, QString>> pairs{
        {QStringLiteral("p"), QStringLiteral("4")},
        {QStringLiteral("pe"), QStringLiteral("0")},
        {QStringLiteral("z"), services_.productString},
        {QStringLiteral("zu"), zarvo_stringByMakingURLSafe(services_.language)},
        {QStringLiteral("ux"), services_.defaults->integerForKey(launchesKey) < 2 ? QStringLiteral("3") : QStringLiteral("2")},
        {QStringLiteral("um"), mode},
        {QStringLiteral("uf"), band},
        {QStringLiteral("ul"), QString::number(updater.level)},
        {QStringLiteral("r"), services_.build},
        {QStringLiteral("x"), services_.system.majorMinorPatch()},
        {QStringLiteral("c"), services_.system.architecture},
        {QStringLiteral("a"), services_.productSpecificStats ? services_.productSpecificStats() : QString()},
    };
    QStringList parts;
    for (const auto& [key, value] : pairs) parts << key + QLatin1Char('=') + value;
    return parts.join(QLatin1Char('&'));
}

void ZarvoStatsController::sendStats() {
    services_.defaults->setDate(services_.clock->now(), lastAttemptDateKey);
    QUrl url = services_.site.url(QStringLiteral("/versions.php"), false);
    // Tolerant mode leaves percent escapes already in the query as they are; decoded mode would
    // escape their percent signs again.
    url.setQuery(pingQuery(), QUrl::TolerantMode);
    // Raised before the validity check, because an invalid URL runs finished at once and finished
    // lowers it again. A count rather than a flag lets two pings overlap.
    ++sending_;
    const std::weak_ptr<ZarvoStatsController> weak = weak_from_this();
    const auto finished = [weak](const HttpsClient::Response&) {
        const auto self = weak.lock();
        if (!self) return;
        --self->sending_;
        self->services_.defaults->setDate(self->services_.clock->now(), lastSentDateKey);
    };
    if (!url.isValid()) return finished({});
    HttpsClient::Request request;
    request.url = url;
    request.maximumBytes = 1 << 20;
    services_.client->get(request, std::make_shared<HttpsClient::Cancellation>(), finished);
}

}  // namespace lumivex
