/*
 * Checks two stores kept in user defaults: counters per message and revision, and a bounded list
 * of pending surveys. Both are reached through free functions that take the defaults, so a change
 * is written there at once and the next load reads it back. The tests also put raw bytes under the
 * two keys to cover damaged data and the older list form.
 */
#include "analytics/AnalyticsEncoder.h"
#include "analytics/MessageCounters.h"
#include "analytics/SurveyQueue.h"
#include "analytics/tests/AnalyticsFixture.h"

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::AnalyticsFixture;
using Kind = AnalyticsMessageEvent::Kind;

namespace {

// Entries differ in identifier, date and value, so order and identity can both be checked. The
// destination stays at its default, which has to match what reading the older form fills in for
// the comparison with entry 7 to hold.
AnalyticsPendingSurvey surveyEntry(int n) {
    AnalyticsPendingSurvey entry;
    entry.report.reportID = QStringLiteral("R%1").arg(n);
    entry.report.preparedAt = Date(757846800.0 + n);
    entry.report.survey = {QStringLiteral("m"), 1, QStringLiteral("a"), QString::number(n)};
    return entry;
}

}  // namespace

TEST(MessageCounters, EventsCountPerRevisionAndOutcome) {
    AnalyticsFixture f;
    const struct {
        AnalyticsMessageEvent event;
        qint64 revision;
    } events[] = {
        {AnalyticsMessageEvent::of(Kind::delivered), 1},
        {AnalyticsMessageEvent::of(Kind::dismissed, "permanent"), 1},
        {AnalyticsMessageEvent::of(Kind::dismissed, "permanent"), 1},
        {AnalyticsMessageEvent::of(Kind::dismissed), 1},
        {AnalyticsMessageEvent::of(Kind::action, "learn"), 1},
        {AnalyticsMessageEvent::of(Kind::opened), 2},
        {AnalyticsMessageEvent::of(Kind::opened), 0},   // no revision 0
        {AnalyticsMessageEvent::of(Kind::opened), -3},
    };
    for (const auto& e : events) countMessageEvent(*f.defaults, e.event, "tip", e.revision);
    const MessageCounterMap counters = loadMessageCounters(*f.defaults);
    // The key joins identifier and revision with a colon, so the two revisions count separately.
    // Revisions 0 and -3 leave no entry at all.
    ASSERT_EQ(counters.keys(), (QStringList{"tip:1", "tip:2"}));
    const AnalyticsMessage first = counters["tip:1"];
    EXPECT_EQ(first.delivered, 1);
    // Three dismissals but two outcomes: one without an outcome raises the total and adds nothing
    // to the map, so the outcomes may sum to less than the total.
    EXPECT_EQ(first.dismissed, 3);
    EXPECT_EQ(first.dismissalOutcomes, (QMap<QString, qint64>{{"permanent", 2}}));
    EXPECT_EQ(first.actions, (QMap<QString, qint64>{{"learn", 1}}));
    EXPECT_EQ(first.read, 0);
    EXPECT_EQ(counters["tip:2"].opened, 1);
    EXPECT_EQ(counters["tip:2"].revision, 2);

    // Damaged data counts as none and the next event replaces it.
    f.defaults->setObject(QByteArray("{\"x\":1}"), messageCountersKey);
    countMessageEvent(*f.defaults, AnalyticsMessageEvent::of(Kind::read), "other", 1);
    EXPECT_EQ(loadMessageCounters(*f.defaults).keys(), QStringList{"other:1"});
}

TEST(SurveyQueue, KeepsTheNewestHundredAndReadsTheOlderForm) {
    AnalyticsFixture f;
    // One more than the list holds: R1, the oldest, is dropped, and R2 to R101 remain with the
    // oldest first.
    for (int n = 1; n <= 101; ++n) appendPendingSurvey(*f.defaults, surveyEntry(n));
    PendingSurveyList list = loadPendingSurveys(*f.defaults);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().report.reportID, "R2");
    EXPECT_EQ(list.back().report.reportID, "R101");

    // Bare reports, before destinations existed: all for the maker's site.
    QJsonArray older{surveyEntry(7).report.toJson(), surveyEntry(8).report.toJson()};
    f.defaults->setObject(*makeAnalyticsEncoder().encode(older), pendingSurveysKey);
    list = loadPendingSurveys(*f.defaults);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], surveyEntry(7));
    EXPECT_EQ(list[1].destination, AnalyticsSurveyDestination::production);
    // Written back in the current form once something changes.
    removePendingSurvey(*f.defaults, "R7");
    // The older array held bare reports; after the removal the remaining entry is stored with its
    // destination beside the report.
    EXPECT_EQ(QString::fromUtf8(*f.defaults->dataForKey(pendingSurveysKey)),
              QString::fromUtf8(*makeAnalyticsEncoder().encode(QJsonArray{surveyEntry(8).toJson()})));

    removePendingSurvey(*f.defaults, "R8");
    // Removing the last entry deletes the key instead of leaving an empty array behind.
    EXPECT_FALSE(f.defaults->objectForKey(pendingSurveysKey).isValid());

    // Valid JSON that is no survey reads as an empty list, without an exception reaching the
    // caller.
    f.defaults->setObject(QByteArray("[{\"nonsense\":true}]"), pendingSurveysKey);
    EXPECT_TRUE(loadPendingSurveys(*f.defaults).empty());
}
