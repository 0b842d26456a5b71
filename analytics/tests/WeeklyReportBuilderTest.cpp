/*
 * Checks when a weekly report is due and what goes into it: the period, outcome totals, break
 * settings, displays, themes and message counters. Each test fills a fresh fixture with defaults,
 * breaks, statistics days and theme files, then asks the builder to read them. Many cases sit on a
 * limit or just beyond it, and the theme cases also fix which names may appear in a report.
 */
#include "analytics/MessageCounters.h"
#include "analytics/tests/AnalyticsFixture.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

using namespace lumivex;
using lumivex::testkit::AnalyticsFixture;
using lumivex::testkit::S;

namespace {

constexpr double day = 86400;

}  // namespace

// A report is due from exactly seven days after the last one; six days and 23 hours are too few.
// The install date counts only when there is no last report, and with neither date nothing is due.
TEST(WeeklyReportBuilder, DueRule) {
    const struct {
        std::optional<double> lastAgo;
        std::optional<double> installAgo;
        bool due;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {6 * day + 23 * 3600, std::nullopt, false},
        {7 * day, std::nullopt, true},
        {std::nullopt, 7 * day, true},
        {std::nullopt, 3 * day, false},
        {2 * day, 30 * day, false},  // the last report counts before the install date
        {-day, std::nullopt, false},  // in the future
    };
    for (const auto& c : cases) {
        AnalyticsFixture f;
        const Date now = f.clock()->now();
        // An age of -day puts the date one day ahead of the clock. An absent age leaves the key
        // unset.
        if (c.lastAgo) f.defaults->setDate(now.addingTimeInterval(-*c.lastAgo), lastWeeklyDateKey);
        if (c.installAgo) f.defaults->setDate(now.addingTimeInterval(-*c.installAgo), statsInstallDateKey);
        EXPECT_EQ(f.builder()->isWeeklyReportDue(), c.due) << c.lastAgo.value_or(-1) << " " << c.installAgo.value_or(-1);
    }
}

// The period is a number of elapsed days, held between 1 and 45, while the statistics are chosen
// by calendar day. A report ten days ago therefore gives a period of 10 but 11 counted days,
// because both the day it was sent and today count. At the cap both numbers are 45.
TEST(WeeklyReportBuilder, PeriodDaysAndTheWindowOfTodayAndThe44DaysBefore) {
    const struct {
        std::optional<double> lastAgo;
        qint64 periodDays;
        int countedDays;  // of one statistics day per day, from today back 59 days
    } cases[] = {
        {std::nullopt, 7, 8},      // no dates: a week back
        {3600, 1, 1},              // earlier today: today alone
        {100 * day, 45, 45},       // capped: today and the 44 days before
        {10 * day, 10, 11},
    };
    for (const auto& c : cases) {
        AnalyticsFixture f;
        f.addBreak(QStringLiteral("A"));
        const Date now = f.clock()->now();
        if (c.lastAgo) f.defaults->setDate(now.addingTimeInterval(-*c.lastAgo), lastWeeklyDateKey);
        const Date todayStart = CalendarContext::current().startOfDay(now);
        // A record early on each day: a day on the window start's day counts at any time of it.
        for (int back = 59; back >= 0; --back) f.addDay(todayStart.addingTimeInterval(-back * day + 60), {{"A", StatsBreak{1, 1, 0, 0, 1, 20}}});
        const AnalyticsWeeklyReport report = f.builder()->prepareWeeklyReport({});
        EXPECT_EQ(report.periodDays, c.periodDays);
        EXPECT_EQ(report.breaks.activeDayCount, c.countedDays) << c.periodDays;
        // Each record adds one done break, so the sum has to equal the number of days inside the
        // window.
        EXPECT_EQ(report.breaks.outcomes.done, c.countedDays);
    }
}

// The totals take in every record of the window, unmatchedOutcomes holds the share of breaks that
// are no longer configured, and each configuration has only its own.
TEST(WeeklyReportBuilder, UnmatchedTotalsActiveDaysAndConfigurations) {
    AnalyticsFixture f;
    // Both arguments are seconds and both bands include their upper end: 30 falls in
    // "upTo30Seconds" and 3600 in the band up to 60 minutes. Break B lies one second above a limit
    // in each.
    auto a = f.addBreak(QStringLiteral("A"), 30, 3600);
    auto b = f.addBreak(QStringLiteral("B"), 301, 3601);
    // A disabled break still counts as configured and keeps its entry; only enabledCount drops to
    // 1.
    b->state()->setIsEnabled(false);
    // Steps of 86400 seconds from noon stay within the intended calendar day even when a clock
    // change shifts them by an hour.
    const Date noon = CalendarContext::current().startOfDay(f.clock()->now()).addingTimeInterval(12 * 3600);
    f.addDay(noon.addingTimeInterval(-2 * day), {{"A", StatsBreak{1, 2, 1, 0, 1, 60}}, {"gone", StatsBreak{1, 1, 0, 0, 1, 30}}});
    f.addDay(noon.addingTimeInterval(-day), {{"gone", StatsBreak{1, 0, 0, 1, 0, 0}}});  // active only through a deleted break
    f.addDay(noon, {{"A", StatsBreak{}}});                               // all zero: not active
    const AnalyticsBreaks breaks = f.builder()->makeAnalyticsBreaks(noon.addingTimeInterval(-3 * day));
    EXPECT_EQ(breaks.configuredCount, 2);
    EXPECT_EQ(breaks.enabledCount, 1);
    EXPECT_EQ(breaks.activeDayCount, 2);
    // The first number of StatsBreak does not enter the outcomes. The second numbers 2, 1 and 0
    // add up to 3, and the last ones 60, 30 and 0 to 90.
    EXPECT_EQ(breaks.outcomes, (AnalyticsOutcomes{3, 1, 1, 2, 90}));
    EXPECT_EQ(breaks.unmatchedOutcomes, (AnalyticsOutcomes{1, 0, 1, 1, 30}));
    ASSERT_EQ(breaks.configurations.size(), 2u);
    EXPECT_EQ(breaks.configurations[0].outcomes, (AnalyticsOutcomes{2, 1, 0, 1, 60}));
    EXPECT_EQ(breaks.configurations[0].durationBand, "upTo30Seconds");
    EXPECT_EQ(breaks.configurations[0].frequencyBand, "moreThan30UpTo60Minutes");
    EXPECT_FALSE(breaks.configurations[1].enabled);
    // A break without any record gets zero outcomes and is not left out.
    EXPECT_EQ(breaks.configurations[1].outcomes, AnalyticsOutcomes{});
    EXPECT_EQ(breaks.configurations[1].durationBand, "moreThan5Minutes");
}

TEST(WeeklyReportBuilder, DisplaysAndThemeNamesAreCapped) {
    AnalyticsFixture f;
    auto breakModel = f.addBreak(QStringLiteral("A"));
    Break::DisplayList displays;
    for (int i = 0; i < 40; ++i) displays.push_back(std::make_shared<Break::Display>(QStringLiteral("[BLANK]")));
    // Points to the same display object as the first list entry, so the names set below are also
    // part of the report built from the list.
    auto many = displays.front();
    QStringList names;
    // The last fifty names repeat T0 to T49, leaving 150 different ones, still more than the 128
    // that are kept.
    for (int i = 0; i < 200; ++i) names << QStringLiteral("T%1").arg(i % 150);
    many->setThemeNames(names);
    many->setUsage(Break::Display::Usage::order);
    breakModel->setDisplays(displays);
    EXPECT_EQ(f.builder()->makeAnalyticsBreaks(f.clock()->now()).configurations[0].displays.size(), 32u);
    EXPECT_EQ(WeeklyReportBuilder::analyticsThemeNames(*many).size(), 128);

    Break::Display repeated(QStringLiteral("A"));
    // A repeated name is kept once, at its first place.
    repeated.setThemeNames({"A", "A", "B"});
    repeated.setUsage(Break::Display::Usage::random);
    EXPECT_EQ(WeeklyReportBuilder::analyticsThemeNames(repeated), (QStringList{"A", "B"}));
    // The list of names stays set on the display, but with single usage only the one theme name is
    // read.
    repeated.setUsage(Break::Display::Usage::single);
    repeated.setThemeName(QStringLiteral("Z"));
    EXPECT_EQ(WeeklyReportBuilder::analyticsThemeNames(repeated), QStringList{"Z"});

    Break::Display one(QStringLiteral("[NONE]"));
    const AnalyticsDisplay described = f.builder()->makeAnalyticsDisplay(one);
    EXPECT_EQ(described.theme, AnalyticsTheme::none());
    // Without further themes the field is absent, which is not the same as an empty list.
    EXPECT_FALSE(described.additionalThemes.has_value());
    EXPECT_EQ(described.usage, QStringLiteral("single"));
}

// A readable library entry that is editable is reported by kind alone. Otherwise the theme is
// named, as bundled if a shipped file matches it and as downloaded if not.
TEST(WeeklyReportBuilder, ThemeCases) {
    AnalyticsFixture f;
    // The bracketed part does not belong to the theme's name: this file makes "Icon" a bundled
    // theme, although its library entry says "local".
    f.addBundledTheme(QStringLiteral("Icon [v2].lvtheme"));
    f.addBundledTheme(QStringLiteral("Lost.lvtheme"));
    f.addBundledTheme(QStringLiteral("Readme.txt"));
    f.addLibraryTheme(QStringLiteral("Icon"), R"({"identifier":"com.zarvo.icon","name":"  Icon\n","kind":"local"})");
    // An empty identifier and an empty name both fall back to the library name, "Web".
    f.addLibraryTheme(QStringLiteral("Web"), R"({"identifier":"","name":"","kind":"website"})");
    // Neither the identifier nor "My secret" reaches the report, and the kind "youtube" is
    // reported as "website".
    f.addLibraryTheme(QStringLiteral("Mine"), R"({"identifier":"x","name":"My secret","kind":"youtube","editable":true})");
    f.addLibraryTheme(QStringLiteral("Odd"), R"({"name":"Odd","kind":"flash","editable":true})");
    f.addLibraryTheme(QStringLiteral("Damaged"), "{not json");
    f.addLibraryTheme(QStringLiteral("Long"), "{\"name\":\"" + QByteArray(150, 'n') + "\"}");
    // Tells cutting from trimming: cut to 100 characters the name is all spaces, while trimming
    // first would leave just "x".
    const QString longName = QString(120, QLatin1Char(' ')) + QStringLiteral("x");
    const struct {
        QString name;
        AnalyticsTheme expected;
    } cases[] = {
        {QString(), AnalyticsTheme::none()},
        {QStringLiteral("[NONE]"), AnalyticsTheme::none()},
        {QStringLiteral("[BLANK]"), AnalyticsTheme::blank()},
        {QStringLiteral("Icon"), AnalyticsTheme::named("com.zarvo.icon", "Icon", "bundled")},
        {QStringLiteral("Web"), AnalyticsTheme::named("Web", "Web", "downloaded")},
        {QStringLiteral("Mine"), AnalyticsTheme::custom("website")},
        {QStringLiteral("Odd"), AnalyticsTheme::custom("other")},
        {QStringLiteral("Long"), AnalyticsTheme::named("Long", QString(100, QLatin1Char('n')), "downloaded")},
        // Unreadable: a shipped theme is named (cut, not trimmed); anything else may be the user's own.
        {QStringLiteral("Lost"), AnalyticsTheme::named("Lost", "Lost", "bundled")},
        {QStringLiteral("Damaged"), AnalyticsTheme::custom("other")},
        {QStringLiteral("Missing one"), AnalyticsTheme::custom("other")},
    };
    for (const auto& c : cases) EXPECT_EQ(f.builder()->makeAnalyticsTheme(c.name), c.expected) << c.name.toStdString();

    f.addBundledTheme(longName + QStringLiteral(".lvtheme"));
    const AnalyticsTheme cut = f.builder()->makeAnalyticsTheme(longName);
    EXPECT_EQ(cut.name, longName.left(100));
    EXPECT_EQ(cut.origin, "bundled");
}

// Each character that is not allowed becomes one hyphen, and accented letters stay. An empty
// result, or one that begins with a hyphen or an underscore, gets the prefix "theme-". The limit
// of 80 includes the prefix: "theme--" takes 7 characters, which leaves room for 73 of the 84
// letters.
TEST(WeeklyReportBuilder, IdentifierSanitizer) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"com.zarvo.icon", "com.zarvo.icon"},
        {"_under", "theme-_under"},
        {"", "theme-"},
        {"a b!c", "a-b-c"},
        {S("Café-Noël"), S("Café-Noël")},
        {QString(90, 'x'), QString(80, 'x')},
        {"-" + QString(84, 'y'), "theme--" + QString(73, 'y')},
        {S("😀x"), "theme--x"},  // one scalar, one hyphen
    };
    for (const auto& c : cases) EXPECT_EQ(WeeklyReportBuilder::sanitizedThemeIdentifier(c.text), c.expected) << c.text.toStdString();
}

TEST(WeeklyReportBuilder, ReportCarriesSortedCountersAndTheRealMachine) {
    AnalyticsFixture f;
    // The last argument is the revision. The ids are counted out of order so that the sorting
    // shows: by id with capitals first, then by revision, which gives B2, a1, a2, b2.
    for (const char* id : {"b", "a", "B"}) countMessageEvent(*f.defaults, AnalyticsMessageEvent::of(AnalyticsMessageEvent::Kind::read), id, 2);
    countMessageEvent(*f.defaults, AnalyticsMessageEvent::of(AnalyticsMessageEvent::Kind::read), "a", 1);
    auto sources = f.sources();
    // Only the system identity is replaced by that of the running machine; the other sources, such
    // as the one for the screen count, remain the fixture's.
    sources.system = SystemIdentity::current();
    const AnalyticsWeeklyReport report = WeeklyReportBuilder(sources).prepareWeeklyReport({});
    QStringList order;
    for (const AnalyticsMessage& m : report.messages) order << m.id + QString::number(m.revision);
    EXPECT_EQ(order, (QStringList{"B2", "a1", "a2", "b2"}));
    EXPECT_EQ(report.reportID, "00000000-0000-0000-0000-000000000001");

    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    const QString machine = QString::fromLatin1(names.machine);
    EXPECT_EQ(report.environment.architecture, machine == "aarch64" ? QStringLiteral("arm64") : machine);
    // The dot ends the last number, so a reported "6.1" matches a release 6.1.0 but not 6.10.2.
    EXPECT_TRUE(QString::fromLatin1(names.release).startsWith(report.environment.osVersion + "."));
    EXPECT_EQ(report.environment.screenCount, 2);
    EXPECT_EQ(analyticsEditionWord(3), "appStore");
    EXPECT_EQ(analyticsEditionWord(1), "setapp");
    EXPECT_EQ(SystemIdentity::fromUname("6.1.0-18-amd64", "aarch64").majorMinorPatch(), "6.1.0");
    EXPECT_EQ(SystemIdentity::fromUname("6.1.0-18-amd64", "aarch64").architecture, "arm64");
}
