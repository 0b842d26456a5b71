/*
 * Wires the analytics objects to the program's clock, queues, settings and endpoints.
 * makeAnalytics builds from the bottom up: report builder, performance store, diagnostic queue and
 * source, the diagnostics manager, and last the manager that holds the others; the crash handler
 * and the break statistics hook are left installed as side effects. startUsageStatistics builds
 * the ping's controller on its own, since its callbacks go through the application delegate.
 * Version and edition are read once here, while breaks, screens and consent go in as lambdas and
 * are read when asked for.
 */
#include "app/AnalyticsSetup.h"

#include "activity/StatisticsManager.h"
#include "analytics/AnalyticsEndpoints.h"
#include "analytics/BreakStatsCode.h"
#include "analytics/PrivateFolder.h"
#include "app/Stats.h"
#include "app/ZarvoAppDelegate.h"
#include "model/break/BreakManager.h"
#include "model/break/BreakStatsHook.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "platform/Installation.h"
#include "platform/LinuxDiagnosticSource.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"
#include "platform/WorkerQueue.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>

namespace lumivex {

namespace {

// Leaves the cookie option at its default; the diagnostic queue gets a client of its own below,
// because that one goes without cookies.
std::shared_ptr<HttpsClient> analyticsClient(const AnalyticsEndpoints& endpoints) {
    HttpsClient::Options options;
    options.extraCaCertificates = endpoints.extraCaCertificates;
    return std::make_shared<HttpsClient>(options);
}

}  // namespace

AnalyticsSubsystem makeAnalytics(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue,
                                 const std::shared_ptr<StatisticsManager>& statistics,
                                 const std::shared_ptr<Workspace>& workspace, const QString& groupFolder) {
    AnalyticsSubsystem analytics;
    const Stats& stats = Stats::shared();
    // Taken once for the whole function, so that reports and diagnostics get the same site and
    // certificates.
    const AnalyticsEndpoints endpoints = AnalyticsEndpoints::current();

    WeeklyReportBuilder::Sources sources;
    sources.clock = clock;
    sources.defaults = UserDefaults::standard();
    sources.uuids = UuidSource::system();
    // The manager is looked up at each call, so breaks added or changed after this setup are
    // counted too.
    sources.breaks = [] { return BreakManager::shared()->breaks(); };
    // Captured by value: the statistics stay alive as long as the builder holds its sources.
    sources.statisticsDays = [statistics] { return statistics->days(); };
    sources.libraryThemesFolder = groupFolder + QStringLiteral("Themes");
    sources.bundledThemesFolder = Installation::sharedDataPath() + QStringLiteral("/Themes");
    sources.edition = analyticsEditionWord(stats.edition());
    sources.appVersion = stats.version();
    sources.appBuild = stats.build();
    sources.screenCount = [] { return int(QGuiApplication::screens().size()); };
    sources.system = SystemIdentity::current();
    // Passed without a move, because edition, version, build and system are read from sources
    // again further down.
    analytics.builder = std::make_shared<WeeklyReportBuilder>(sources);

    // "Application Support" is the data home here.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With a data home of ~/.local/share the store's folder is
    // ~/.local/share/Zarvo/Lumivex/PerformanceAnalytics.
    analytics.performance = std::make_shared<PerformanceAnalyticsStore>(PerformanceAnalyticsStore::Services{
        clock, queue, std::make_shared<WorkerQueue>(QStringLiteral("com.zarvo.perf")),
        dataHome + QStringLiteral("/Zarvo/Lumivex/PerformanceAnalytics")});

    // Walks from the shared manager to the setting at each call. Both managers get this same
    // lambda, so a changed consent reaches them without rewiring.
    const auto shareAnalytics = [] { return SettingsManager::shared()->settings()->advanced()->shareAnalytics(); };
    HttpsClient::Options withoutCookies;
    withoutCookies.withoutCookies = true;
    withoutCookies.extraCaCertificates = endpoints.extraCaCertificates;
    auto diagnosticQueue = std::make_shared<DiagnosticQueue>(DiagnosticQueue::Services{
        clock, queue, std::make_shared<WorkerQueue>(QStringLiteral("com.zarvo.diag")),
        std::make_shared<HttpsClient>(withoutCookies), endpoints.site, dataHome + QStringLiteral("/Zarvo/Lumivex/Diagnostics")});
    DiagnosticsManager::Services diagnosticServices;
    diagnosticServices.clock = clock;
    diagnosticServices.timers = TimerFactory::system();
    diagnosticServices.defaults = UserDefaults::standard();
    diagnosticServices.uuids = UuidSource::system();
    diagnosticServices.shareAnalytics = shareAnalytics;
    diagnosticServices.edition = sources.edition;
    // The crash marker lies beside the queue, not in it: the queue's folder goes when consent does.
    const QString makerFolder = dataHome + QStringLiteral("/Zarvo/Lumivex");
    (void)makePrivateFolder(makerFolder);
    // The values are matched to the options by position: a new or moved member there needs the
    // same change here.
    auto source = std::make_shared<LinuxDiagnosticSource>(LinuxDiagnosticSource::Options{
        makerFolder,
        {sources.appVersion, sources.appBuild, sources.system.majorMinor(), sources.system.architecture},
        QDir::homePath(),
        LinuxDiagnosticSource::hangLimitSeconds});
    // Done before the managers are built, so a crash in the rest of this setup already falls under
    // the handler.
    source->installCrashHandler();
    diagnosticServices.source = source;
    diagnosticServices.queue = diagnosticQueue;
    diagnosticServices.performance = analytics.performance;
    diagnosticServices.workspace = workspace;
    analytics.diagnostics = std::make_shared<DiagnosticsManager>(diagnosticServices);

    AnalyticsManager::Services services;
    services.clock = clock;
    services.timers = TimerFactory::system();
    services.defaults = UserDefaults::standard();
    services.uuids = UuidSource::system();
    services.shareAnalytics = shareAnalytics;
    services.client = analyticsClient(endpoints);
    services.site = endpoints.site;
    services.builder = analytics.builder;
    services.performance = analytics.performance;
    // Needs the diagnostics manager to exist already. The lambda shares its ownership, while the
    // diagnostics side is handed nothing that points back to the analytics manager.
    services.syncConsent = [diagnosticsManager = analytics.diagnostics] { diagnosticsManager->syncConsent(); };
    services.workspace = workspace;
    analytics.manager = std::make_shared<AnalyticsManager>(services);

    // The usage ping's copy of the code never names a theme the user made.
    BreakStatsHook::install([builder = analytics.builder, clock](const Break& breakModel) {
        // The hook shares ownership of builder and clock, so both live on while it is installed,
        // even if the returned struct is gone. The inner lambda only borrows the builder for the
        // length of the call.
        return breakStatsCode(breakModel, clock->now(), [&builder](const QString& name) { return builder->isUsersOwnTheme(name); });
    });
    return analytics;
}

// The controller is returned already prepared; the caller keeps it alive.
std::shared_ptr<ZarvoStatsController> startUsageStatistics(const std::shared_ptr<Clock>& clock) {
    const Stats& stats = Stats::shared();
    const AnalyticsEndpoints endpoints = AnalyticsEndpoints::current();
    ZarvoStatsController::Services services;
    services.clock = clock;
    services.timers = TimerFactory::system();
    services.defaults = UserDefaults::standard();
    services.uuids = UuidSource::system();
    services.client = analyticsClient(endpoints);
    services.site = endpoints.site;
    services.version = stats.version();
    services.build = stats.build();
    // The first of the user's preferred languages, or an empty string when the system lists none.
    services.language = QLocale::system().uiLanguages().value(0);
    // "z" stays the key itself ("en"): the program shows itself in English only, so its strings
    // table would answer that; the user's own language is "zu".
    services.system = SystemIdentity::current();
    // Both callbacks look the delegate up when they run, so it must exist by the time the
    // controller calls them.
    services.updaterSettings = [] { return ZarvoAppDelegate::shared()->updaterDelegate().usagePingSettings(); };
    services.productSpecificStats = [] { return ZarvoAppDelegate::shared()->productSpecificStats(); };
    auto controller = std::make_shared<ZarvoStatsController>(services);
    controller->prepare();
    return controller;
}

}  // namespace lumivex
