#pragma once

#include "analytics/SystemIdentity.h"
#include "platform/Clock.h"
#include "platform/MakerSite.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"
#include "platform/network/HttpsClient.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace lumivex {

// The older anonymous usage counter: counts launches and days of use, remembers the first launch,
// and about once a week requests "versions.php" on the maker's site with a few figures in the query
// (language, update settings, build, system, and the breaks' statistics codes, in which a theme the
// user made is only "custom"). The answer is ignored. Main thread.
class ZarvoStatsController : public std::enable_shared_from_this<ZarvoStatsController> {
public:
    static constexpr double usageInterval = 46800.0;
    static constexpr double pingInterval = 604800.0;

    struct UpdaterSettings {
        bool automaticallyChecks = true;
        double checkInterval = 604800.0;
        qint64 level = 0;
    };

    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<UuidSource> uuids;
        std::shared_ptr<HttpsClient> client;
        MakerSite site;
        QString version;
        QString build;
        // The first preferred language.
        QString language;
        // The product's text for "z" (the key itself when the strings table has none).
        QString productString = QStringLiteral("en");
        SystemIdentity system;
        std::function<UpdaterSettings()> updaterSettings;
        std::function<QString()> productSpecificStats;
    };

    explicit ZarvoStatsController(Services services);

    // The launch's bookkeeping, a ping when a week has passed, and the two repeating timers.
    void prepare();
    void updateUsage();
    void sendStats();
    // The query of a ping, in its order.
    QString pingQuery() const;

    bool isSending() const { return sending_ > 0; }

private:
    Services services_;
    std::unique_ptr<Timer> usageTimer_;
    std::unique_ptr<Timer> pingTimer_;
    int sending_ = 0;
};

}  // namespace lumivex
