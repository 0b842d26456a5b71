#pragma once

#include "activity/StatisticsRecords.h"
#include "analytics/AnalyticsRecords.h"
#include "analytics/SystemIdentity.h"
#include "core/CalendarContext.h"
#include "model/break/Break.h"
#include "model/break/Display.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumivex {

inline const QString lastWeeklyDateKey = QStringLiteral("AnalyticsLastWeeklyDate");
inline const QString statsInstallDateKey = QStringLiteral("ZarvoStatsInstallDate");

// The edition word the reports carry for Stats' edition number: 1 "setapp", 2 "direct", every
// other "appStore".
QString analyticsEditionWord(int edition);

// Builds the weekly usage report from what the program keeps: breaks only as bands, flags and
// counters; the user's own themes only by their kind of content. Main thread; reads its inputs
// afresh on every call and keeps nothing.
class WeeklyReportBuilder {
public:
    struct Sources {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<UuidSource> uuids;
        std::function<std::vector<std::shared_ptr<Break>>()> breaks;
        std::function<StatsDayList()> statisticsDays;
        // The group folder's "Themes" (the library), and the themes that ship with the program;
        // empty when there is none.
        QString libraryThemesFolder;
        QString bundledThemesFolder;
        QString edition;
        QString appVersion;
        QString appBuild;
        std::function<int()> screenCount;
        SystemIdentity system;
    };

    explicit WeeklyReportBuilder(Sources sources);

    bool isWeeklyReportDue() const;
    AnalyticsWeeklyReport prepareWeeklyReport(const std::vector<AnalyticsPerformanceDay>& performance) const;

    static qint64 analyticsPeriodDays(Date now, Date start, const CalendarContext& calendar);
    AnalyticsBreaks makeAnalyticsBreaks(Date windowStart) const;
    AnalyticsDisplay makeAnalyticsDisplay(const Break::Display& display) const;
    static QStringList analyticsThemeNames(const Break::Display& display);
    AnalyticsTheme makeAnalyticsTheme(const QString& name) const;
    static QString analyticsThemeType(const QString& kind);
    static QString sanitizedThemeIdentifier(const QString& text);
    AnalyticsEnvironment makeAnalyticsEnvironment() const;
    // A theme the report tells only by its kind of content: one the user made, or one whose file
    // cannot say otherwise.
    bool isUsersOwnTheme(const QString& name) const { return makeAnalyticsTheme(name).kind == AnalyticsTheme::Kind::custom; }

private:
    std::optional<Date> referenceDate() const;

    Sources sources_;
};

}  // namespace lumivex
