/*
 * Checks that the statistics header and the line chart show what the manager read from a
 * statistics file. Where a test needs records, it builds them as JSON and passes them to load,
 * which writes the file and has the manager read the folder. It then calls updateHeader or
 * updateLineChart and compares the label texts, pop-up items, entries or guide lines. Both update
 * functions take the manager, the view and the current list of breaks, so a record whose break is
 * not in that list can be tested too.
 */
#include "activity/StatisticsManager.h"
#include "activity/tests/ActivityTestSupport.h"
#include "activity/widgets/LineChartView.h"
#include "activity/widgets/StatisticsHeaderView.h"
#include "activity/widgets/tests/WidgetTestSupport.h"
#include "core/ColorComponents.h"
#include "core/widgets/PopUpButtonHelpers.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "platform/testing/ManualQueue.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace lumivex {
namespace {

// GoogleTest builds a new fixture for each test, so folder, manager and views start empty every
// time. Within one test they are shared, and a later update call works on what the earlier one
// left.
class StatisticsViews : public ::testing::Test {
protected:
    StatisticsViews() {
        rest->info()->setIdentifier(QStringLiteral("R"));
        rest->info()->setName(QStringLiteral("Rest"));
        // The hues 0.0 and 0.5 come back as red and cyan in the chart test, which expects each
        // line in its break's label colour.
        rest->info()->setLabel(ColorComponentsBridge(0.0, 1.0, 1.0, 1.0));
        walk->info()->setIdentifier(QStringLiteral("W"));
        walk->info()->setName(QStringLiteral("Walk"));
        walk->info()->setLabel(ColorComponentsBridge(0.5, 1.0, 1.0, 1.0));
    }
    // Days of records: {identifier: postponed, skipped, done, duration}.
    void load(const QByteArray& json) {
        // The file has to be in place before the manager is pointed at the folder. A second load
        // in the same test overwrites it and has the manager prepare again.
        activitytest::writeFile(dir.path() + QStringLiteral("/Statistics.lvstats"), json);
        manager->prepareWithFolderURL(QUrl::fromLocalFile(dir.path()));
    }
    // Gives one member of the "breaks" object without outer braces, so callers join several with
    // commas. The arg calls fill %1 to %5 in order, which is why the id must not contain a place
    // marker itself.
    static QByteArray record(const char* id, int postponed, int skipped, int done, int duration) {
        return QStringLiteral(R"("%1": {"version": 1, "started": 0, "postponed": %2, "skipped": %3, "done": %4, "duration": %5})")
            .arg(QLatin1String(id)).arg(postponed).arg(skipped).arg(done).arg(duration).toUtf8();
    }
    // Wraps the joined records into one day. The callers add the array brackets around the days.
    static QByteArray day(const char* date, const QByteArray& breaks) {
        return QByteArray(R"({"version": 1, "date": ")") + date + R"(", "breaks": {)" + breaks + "}}";
    }
    // The order (break, postponed, skipped, done, duration) is the order of every expected list in
    // the tests.
    QStringList texts() const {
        return {header.breakLabel->text(), header.postponeLabel->text(), header.skipLabel->text(), header.doneLabel->text(),
                header.durationLabel->text()};
    }

    // Members are built from top to bottom and destroyed in reverse, so the pinned calendar is
    // there before the manager and the views exist and outlasts them.
    CalendarContext::Pin pin{activitytest::zone};
    QTemporaryDir dir;
    // Must stay above the manager, whose initializer hands this clock to both the manager and its
    // queue.
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
    std::shared_ptr<StatisticsManager> manager =
        std::make_shared<StatisticsManager>(clock, std::make_shared<testkit::ManualQueue>(clock));
    std::shared_ptr<BreakBridge> rest = BreakBridge::makeBreak();
    std::shared_ptr<BreakBridge> walk = BreakBridge::makeBreak();
    StatisticsHeaderView header;
    LineChartView chart;
};

TEST_F(StatisticsViews, HeaderSumsTheShownBreaksAndSetsTheShareText) {
    load("[" + day("2025-03-03T11:00:00Z", record("R", 1, 0, 3, 600) + "," + record("W", 0, 0, 4, 5400) + "," + record("gone", 9, 9, 9, 9)) +
         "," + day("2025-03-04T11:00:00Z", record("gone", 0, 2, 1, 60)) + "]");
    // "gone" has records but is missing from this list, as after its break was deleted.
    const std::vector<std::shared_ptr<BreakBridge>> breaks{rest, walk};
    struct Case {
        const char* name;
        std::optional<QString> identifier;
        QStringList texts;
        const char* summary;
    };
    // All breaks leave "gone" out: postponed 1 + 0, done 3 + 4, and 600 + 5400 = 6000 seconds,
    // which is 1 h 40 min and reads "2 hours". Choosing "gone" itself gives 9 + 0, 9 + 2 and 9 +
    // 1, and 9 + 60 = 69 seconds reads "1 minute".
    const Case cases[] = {
        {"all breaks", std::nullopt,
         {"All breaks postponed", "once", "none", "7 times", "2 hours"},
         "I've improved my health by taking a break 7 times for a total of 2 hours"},
        {"the empty identifier is all breaks", QString(),
         {"All breaks postponed", "once", "none", "7 times", "2 hours"}, nullptr},
        {"one break", QStringLiteral("R"),
         {"Rest break postponed", "once", "none", "3 times", "10 minutes"},
         "I've improved my health via Rest breaks 3 times for a total of 10 minutes"},
        {"a deleted break still counts", QStringLiteral("gone"),
         {"All breaks postponed", "9 times", "11 times", "10 times", "1 minute"},
         "I've improved my health by taking a break 10 times for a total of 1 minute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updateHeader(*manager, header, breaks, c.identifier, Settings::Statistics::Show::skip);
        EXPECT_EQ(texts(), c.texts);
        if (c.summary) {
            // summary() takes no arguments: it gives the text that belongs to the updateHeader
            // call just before it.
            EXPECT_EQ(manager->summary(), QString::fromUtf8(c.summary));
        }
    }
    // The break pop-up keeps its first two items and lists the breaks; both pop-ups select.
    updateHeader(*manager, header, breaks, QStringLiteral("W"), Settings::Statistics::Show::duration);
    // Two fixed items plus Rest and Walk make four, so index 2 is the first break.
    ASSERT_EQ(header.breakPopup->count(), 4);
    EXPECT_EQ(header.breakPopup->itemText(2), QStringLiteral("Rest Break"));
    EXPECT_EQ(header.breakPopup->currentData().toString(), QStringLiteral("W"));
    EXPECT_EQ(header.countPopup->currentData().toString(), QStringLiteral("duration"));
    EXPECT_EQ(header.countPopup->currentData(popUpTagRole).toLongLong(), 4);
    // The same header is filled again with one break. Three items show that the old breaks were
    // replaced and not added to.
    updateHeader(*manager, header, {rest}, std::nullopt, Settings::Statistics::Show::duration);
    EXPECT_EQ(header.breakPopup->count(), 3);
    EXPECT_EQ(header.breakPopup->currentIndex(), 0);

    EXPECT_EQ(statisticsView::countText(-2), QStringLiteral("-2 times"));
}

TEST_F(StatisticsViews, NoRecordsReadNoneAndTheTryingText) {
    // No load comes first: the manager has not been given a folder at all.
    updateHeader(*manager, header, {rest}, std::nullopt, Settings::Statistics::Show::done);
    EXPECT_EQ(texts(), (QStringList{"All breaks postponed", "none", "none", "none", StatisticsManager::headerDurationText(0)}));
    EXPECT_EQ(manager->summary(), QStringLiteral("I'm trying to improve my health"));
    // With no days there are no entries, hence the 0.
    EXPECT_EQ(updateLineChart(*manager, chart, {rest}, std::nullopt, 3), 0);
}

TEST_F(StatisticsViews, ChartEntriesOnePerDayWithALinePerBreakOrTheChosenOne) {
    load("[" + day("2025-03-03T11:00:00Z", record("R", 1, 0, 3, 5400) + "," + record("W", 2, 0, 4, 60)) + "," +
         day("2025-03-04T11:00:00Z", record("gone", 5, 5, 5, 5)) + "]");
    // Neither break has a record on the second day. That day must still give an entry, with a zero
    // for each line.
    const std::vector<std::shared_ptr<BreakBridge>> breaks{rest, walk};
    struct Case {
        const char* name;
        std::optional<QString> identifier;
        // A plain number and not the enum, so that a value outside the choices, such as 5, can be
        // passed.
        qint64 show;
        QList<QList<qint64>> values;
        QList<QColor> colors;
        bool labels;
    };
    const QColor red = QColor::fromHsvF(0, 1, 1), cyan = QColor::fromHsvF(0.5, 1, 1);
    const Case cases[] = {
        {"all breaks, postponed", std::nullopt, 1, {{1, 2}, {0, 0}}, {red, cyan}, false},
        {"a number out of range is postponed", QString(), 5, {{1, 2}, {0, 0}}, {red, cyan}, false},
        {"one break's durations", QStringLiteral("R"), 4, {{5400}, {0}}, {red}, true},
        {"a deleted break in dark grey", QStringLiteral("gone"), 3, {{0}, {5}}, {QColor(Qt::darkGray)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updateLineChart(*manager, chart, breaks, c.identifier, c.show), 2);
        // Tested before it is dereferenced below, and with ASSERT so a missing list ends the test
        // instead of crashing it.
        ASSERT_TRUE(chart.entries());
        QList<QList<qint64>> values;
        for (const auto& entry : *chart.entries()) values.append(entry.values);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(chart.entries()->first().label, QStringLiteral("3 Mar"));
        ASSERT_EQ(chart.colors().size(), c.colors.size());
        // QColor's own comparison also looks at the colour model, so an HSV and an RGB colour that
        // look alike can differ. rgb() reduces both sides to the same form.
        for (qsizetype i = 0; i < c.colors.size(); ++i) EXPECT_EQ(chart.colors()[i].rgb(), c.colors[i].rgb());
        EXPECT_EQ(static_cast<bool>(chart.valueLabelBlock()), c.labels);
        if (c.labels) {
            // 5400 seconds are one and a half hours, rounded up to 2.
            EXPECT_EQ(chart.valueText(5400), QStringLiteral("2 hr"));
        }
    }
    chart.resize(600, 300);
    // The last case left a single line for the deleted break, so the chart is filled with both
    // breaks again before the grab.
    updateLineChart(*manager, chart, breaks, std::nullopt, 3);
    testkit::keepScreenshot(chart, QStringLiteral("statistics-two-days"));
}

// Durations are labelled in one unit, rounded ("2 hr" for 1 h 30 min): their guide lines stand at
// values that one unit names exactly, so every label names its line there too.
TEST_F(StatisticsViews, DurationGuideLinesStandAtWhatTheirLabelsSay) {
    const QHash<QString, qint64> units{{"sec", 1},      {"min", 60},      {"hr", 3600},        {"day", 86400},
                                       {"days", 86400}, {"wk", 604800}, {"mth", 2592000}};
    // Reads a label back into seconds: "2 hr" gives 2 * 3600 = 7200. Text that is not a whole
    // number and a known unit gives nullopt, which equals no guide value and so fails the
    // comparison.
    const auto seconds = [&](const QString& text) -> std::optional<qint64> {
        const QStringList parts = text.split(' ');
        bool ok = false;
        const qint64 amount = parts.value(0).toLongLong(&ok);
        // The size is tested first because parts[1] exists only when there are two parts.
        if (parts.size() != 2 || !ok || !units.contains(parts[1])) return std::nullopt;
        return amount * units[parts[1]];
    };
    chart.resize(600, 300);
    // The largest values run from under a minute to 20 days, so that the labels pass through
    // different units.
    for (const int largest : {40, 70, 100, 1000, 3000, 5400, 20000, 50000, 80000, 3 * 86400, 20 * 86400}) {
        SCOPED_TRACE(largest);
        load("[" + day("2025-03-03T11:00:00Z", record("R", 0, 0, 1, largest / 3)) + "," +
             day("2025-03-04T11:00:00Z", record("R", 0, 0, 2, largest)) + "]");
        ASSERT_EQ(updateLineChart(*manager, chart, {rest}, std::nullopt, 4), 2);
        const auto& geometry = chart.currentGeometry();
        ASSERT_TRUE(geometry);
        // Without this, a chart with no guides would pass the loop below unchecked.
        ASSERT_GE(geometry->guides.size(), 2);
        for (const auto& guide : geometry->guides)
            EXPECT_EQ(seconds(chart.valueText(guide.value)), guide.value) << chart.valueText(guide.value).toStdString();
    }
    // Counts go back to steps of whole numbers.
    ASSERT_EQ(updateLineChart(*manager, chart, {rest}, std::nullopt, 3), 2);
    // The records of the loop's last round are still loaded, with done counts of 1 and 2, so the
    // guides from the top down are 2, 1 and 0.
    QList<qint64> values;
    for (const auto& guide : chart.currentGeometry()->guides) values.append(guide.value);
    EXPECT_EQ(values, (QList<qint64>{2, 1, 0}));
}

// Records of one date made in two zones (noon in Berlin and in Kolkata), as older builds wrote them,
// are one day: one point, the counts of both added where neither holds all of the other's; counts at
// the end of the 64-bit range add up to that end, never wrapped around to a negative number, in the
// header and the chart's guides.
TEST_F(StatisticsViews, OneDateCountsOnceAndTotalsNeverWrap) {
    // The first record has more postponed (40 against 24), the second more done (7 against 3), so
    // neither contains the other and they are added: 64 postponed, 10 done, 1200 seconds.
    load("[" + day("2025-03-03T11:00:00Z", record("R", 40, 0, 3, 600)) + "," +
         day("2025-03-03T06:30:00Z", record("R", 24, 0, 7, 600)) + "]");
    updateHeader(*manager, header, {rest}, std::nullopt, Settings::Statistics::Show::done);
    EXPECT_EQ(texts(), (QStringList{"All breaks postponed", "64 times", "none", "10 times", "20 minutes"}));
    EXPECT_EQ(updateLineChart(*manager, chart, {rest}, std::nullopt, 1), 1);

    // Written out by hand because record() takes int, which cannot hold these counts.
    const QByteArray huge = QStringLiteral(R"("R": {"started": 0, "postponed": 9223372036854775807, "skipped": 0, "done": 9223372036854775807, "duration": 9223372036854775807})")
                                .toUtf8();
    load("[" + day("2025-03-03T11:00:00Z", huge) + "," + day("2025-03-04T11:00:00Z", huge) + "]");
    updateHeader(*manager, header, {rest, walk}, std::nullopt, Settings::Statistics::Show::done);
    EXPECT_EQ(header.postponeLabel->text(), "9223372036854775807 times");
    EXPECT_EQ(header.doneLabel->text(), "9223372036854775807 times");
    // The duration's wording is left open. A wrapped sum would show as a leading minus sign.
    EXPECT_FALSE(header.durationLabel->text().startsWith('-')) << header.durationLabel->text().toStdString();
    EXPECT_EQ(updateLineChart(*manager, chart, {rest, walk}, std::nullopt, 1), 2);
    // Entries made by hand reach sum() and geometry() directly: two values at the maximum must add
    // up to the maximum.
    QList<LineChartView::Entry> entries{{{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}, "a"},
                                        {{1, 0}, "b"}};
    EXPECT_EQ(entries[0].sum(), std::numeric_limits<qint64>::max());
    const auto geometry = LineChartView::geometry(entries, QSizeF(600, 300));
    ASSERT_TRUE(geometry);
    for (const auto& guide : geometry->guides) EXPECT_GE(guide.value, 0);
}

}  // namespace
}  // namespace lumivex
