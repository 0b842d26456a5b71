/*
 * Checks how the state of the machine turns into defer values: sleep, screen saver, focus,
 * full-screen windows and calendars. Most cases go through deferMinutesForEnvironmentRules with a
 * fresh fixture, an EnvironmentManager set by hand and a break due at a chosen time. The window
 * geometry, the calendar scan and the event filter are also tested directly, because their limits
 * are easier to pin down there.
 */
#include "rules/FullscreenDetection.h"
#include "rules/tests/RulesTestSupport.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using namespace testkit;
using Kind = Rule::Kind;
using Action = Rule::Action;
using Condition = Rule::Condition;

struct EnvironmentCase {
    const char* name;
    // The list does not own its elements; they live as long as the table that is initialised with
    // them.
    std::initializer_list<RuleFields> rules;
    bool asleep, screenOff, screensaver, focused;
    qint64 value;
    const char* reason;  // nullptr: none
};

TEST(EnvironmentRulesTest, KindOrderFirstMatchConditionsAndReasons) {
    // Kinds are asked in a fixed order, and the list order counts only within one kind. With a
    // screen-saver rule of 1 minute listed before a sleep rule of 30, and both matching, the
    // answer is 30; of two focus rules, the first gives 2.
    const EnvironmentCase cases[] = {
        {"no rules", {}, true, true, true, true, 0, nullptr},
        {"disabled rule", {{Kind::sleep, Action::skip, Condition::conditionIs, {}, {}, false}}, true, false, false, false,
         0, nullptr},
        {"displays asleep count as asleep", {{Kind::sleep, Action::postpone5Minutes}}, false, true, false, false, 5,
         "postponed 5 minutes due to sleep rule"},
        {"is-not sleep while awake", {{Kind::sleep, Action::skip, Condition::conditionIsNot}}, false, false, false,
         false, -1, "skipped due to sleep rule"},
        {"kind order beats list order",
         {{Kind::screensaver, Action::postpone1Minute}, {Kind::sleep, Action::postpone30Minutes}}, true, false, true,
         false, 30, "postponed 30 minutes due to sleep rule"},
        {"first of a kind decides",
         {{Kind::focus, Action::postpone2Minutes}, {Kind::focus, Action::skip}}, false, false, false, true, 2,
         "postponed 2 minutes due to focus rule"},
        {"idle action gives its value", {{Kind::sleep, Action::ignoreIdle}}, true, false, false, false, -10,
         "ignore natural break due to sleep rule"},
        {"screensaver", {{Kind::screensaver, Action::treatAsIdle}}, false, false, true, false, -11,
         "treat as natural break due to screensaver rule"},
        {"nothing matches", {{Kind::sleep}, {Kind::screensaver}, {Kind::focus}}, false, false, false, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps rules and remembered state from reaching the next one.
        RulesFixture fixture;
        fixture.setRules(c.rules);
        EnvironmentManager environment;
        environment.setIsAsleep(c.asleep);
        environment.setIsScreenOff(c.screenOff);
        environment.setIsScreensaver(c.screensaver);
        environment.setLegacyFocused(c.focused);
        auto breakModel = fixture.breakDue(fixture.clock->now(), 5);
        // The old text shows that the reason is cleared when no rule matches, and not just left
        // alone.
        RulesManager::Reason reason = QStringLiteral("stale");
        EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, &reason, false), c.value)
            << c.name;
        EXPECT_EQ(reason, c.reason ? std::optional(QString::fromUtf8(c.reason)) : std::nullopt) << c.name;
        // The value does not depend on whether a reason is asked for.
        EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, false), c.value)
            << c.name;
    }
}

TEST(EnvironmentRulesTest, LogsOnlyTheMatchedRuleAndOnlyWhenAsked) {
    RulesFixture fixture;
    fixture.setRules({{Kind::screensaver}});
    EnvironmentManager environment;
    auto breakModel = fixture.breakDue(fixture.clock->now(), 5);
    // Collects the lines of the three calls below, so the final comparison also proves that the
    // first two wrote nothing: one had no match, the other did not ask for logging.
    LogCapture log;
    fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, true);
    EXPECT_TRUE(log.lines().isEmpty());
    environment.setIsScreensaver(true);
    fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, false);
    EXPECT_TRUE(log.lines().isEmpty());
    fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, true);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Matched screensaver rule")});
}

TEST(EnvironmentRulesTest, FullscreenRuleFollowsTheFrontApplicationsWindows) {
    RulesFixture fixture;
    fixture.setRules({{Kind::fullscreen, Action::postpone10Minutes}});
    EnvironmentManager environment;
    auto breakModel = fixture.breakDue(fixture.clock->now(), 5);
    // The window belongs to process 42. The same window gives 10 while process 42 is in front and
    // 0 when process 7 is, so a full-screen window in the background does not count.
    fixture.windows->windows = QList<WindowInfo>{{42, QRectF(0, 0, 1440, 900), std::nullopt}};
    EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, false), 0)
        << "no front application";
    fixture.applications->front = app(42, QStringLiteral("/usr/bin/mpv"));
    EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, false), 10);
    fixture.applications->front = app(7, QStringLiteral("/usr/bin/gedit"));
    EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, false), 0);
    // No window list at all is different from an empty one, and it must give false as well.
    fixture.windows->windows.reset();
    EXPECT_FALSE(fixture.manager().isFullscreenAppActive()) << "no window list";
}

// Vertically, a window may start a little below the top, as under a panel: 24 points pass and 41
// do not. It must still reach the bottom: 24 + 876 = 900 passes, while a bottom edge at 897 is too
// short.
TEST(FullscreenDetectionTest, GeometryCases) {
    const QRectF screen(0, 0, 1440, 900);
    // Lies directly to the right of the first screen. A window needs to cover just one screen, so
    // one at x 1440 is measured against this one.
    const QRectF second(1440, 0, 1920, 1080);
    // Horizontally, a width of 1433 passes, being 7 short of 1440, but a shift of 3 points fails
    // even at full width. Windows of one process add up by height, 450 + 450 = 900, only when each
    // has the full width, so two halves side by side do not count. A window without a layer is
    // treated like one on a low layer.
    struct Case {
        const char* name;
        QList<WindowInfo> windows;
        bool fullscreen;
    } cases[] = {
        {"covers below a 24-point panel", {{1, QRectF(0, 24, 1440, 876), {}}}, true},
        {"moved 3 points right", {{1, QRectF(3, 24, 1440, 876), {}}}, false},
        {"width within 8 points", {{1, QRectF(0, 0, 1433, 900), {}}}, true},
        {"too far below the top", {{1, QRectF(0, 41, 1440, 859), {}}}, false},
        {"short of the bottom", {{1, QRectF(0, 0, 1440, 897), {}}}, false},
        {"layer 31 does not count", {{1, QRectF(0, 0, 1440, 900), 31}}, false},
        {"layer 30 counts", {{1, QRectF(0, 0, 1440, 900), 30}}, true},
        {"another process", {{2, QRectF(0, 0, 1440, 900), {}}}, false},
        {"two full-width halves", {{1, QRectF(0, 0, 1440, 450), {}}, {1, QRectF(0, 450, 1440, 450), {}}}, true},
        {"two half-width windows side by side", {{1, QRectF(0, 0, 720, 900), {}}, {1, QRectF(720, 0, 720, 900), {}}},
         false},
        {"covering the second screen", {{1, QRectF(1440, 0, 1920, 1080), {}}}, true},
        {"empty window", {{1, QRectF(0, 0, 0, 900), {}}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullscreenDetection::isFullscreen(1, c.windows, {screen, second}), c.fullscreen) << c.name;
    EXPECT_FALSE(FullscreenDetection::isFullscreen(1, {{1, screen, {}}}, {})) << "no screens";
}

// Calendar rules: each rule judged by its own calendar, for the break about to be due.
class CalendarRulesTest : public ::testing::Test {
protected:
    CalendarRulesTest() {
        fixture.store->addCalendar({QStringLiteral("busy"), QStringLiteral("Busy"), QStringLiteral("Files")});
        fixture.store->addCalendar({QStringLiteral("free"), QStringLiteral("Free"), QStringLiteral("Files")});
    }
    // Minutes are counted from the fake clock's present time, with negative values for the past.
    // Events and breaks share this zero point as long as the clock is not moved.
    Date at(double minutes) const { return fixture.clock->now().addingTimeInterval(minutes * 60); }
    void add(const QString& calendar, const QString& title, double from, double to) {
        fixture.store->addEvent(calendar, makeEvent(title, at(from), at(to)));
    }
    RulesFixture fixture;
};

TEST_F(CalendarRulesTest, EachRuleIsJudgedByItsOwnCalendar) {
    add(QStringLiteral("busy"), QStringLiteral("Meeting"), -10, 30);
    // The meeting runs from minute -10 to 30 and the break is due at 5, but only in the busy
    // calendar. The first rule looks at the free one and does not match, so the second decides
    // with 5 instead of a skip.
    fixture.setRules({{Kind::calendar, Action::skip, Condition::conditionIs, QStringLiteral("free")},
                      {Kind::calendar, Action::postpone5Minutes, Condition::conditionIs, QStringLiteral("busy")}});
    EnvironmentManager environment;
    auto breakModel = fixture.breakDue(at(5), 5);
    RulesManager::Reason reason;
    EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, &reason, false), 5);
    EXPECT_EQ(reason, QStringLiteral("postponed 5 minutes due to calendar rule"));
    EXPECT_TRUE(fixture.manager().isCalendarBusyForBreak(*breakModel));

    // A rule without a calendar names nothing busy: only an is-not rule matches it.
    fixture.setRules({{Kind::calendar, Action::skip, Condition::conditionIsNot, QString()}});
    EXPECT_EQ(fixture.manager().deferMinutesForEnvironmentRules(*breakModel, environment, nullptr, false), -1);
    // This asks whether a calendar is busy, not whether a rule matches, so it stays false although
    // the is-not rule above skips the break.
    EXPECT_FALSE(fixture.manager().isCalendarBusyForBreak(*breakModel));
}

TEST_F(CalendarRulesTest, BusyWhenTheBreakStartsInAnEventOrWouldRunIntoOne) {
    // now 10:00 stands for minute 0.
    add(QStringLiteral("busy"), QStringLiteral("running"), -30, 30);
    add(QStringLiteral("free"), QStringLiteral("next"), 20, 40);
    // The all-day event covers each of the breaks tested against the free calendar. The case that
    // is not busy there shows that such events are left out.
    CalendarEvent allDay = makeEvent(QStringLiteral("holiday"), at(-60), at(23 * 60));
    allDay.isAllDay = true;
    fixture.store->addEvent(QStringLiteral("free"), allDay);
    // Touching times do not overlap. A break due at 15 for 5 minutes ends at 20, just as the next
    // event starts, and is free; with 6 minutes it would end at 21 and is busy. A break due at 30,
    // when the running event ends, is free too, and an unknown calendar is never busy.
    struct Case {
        const char* calendar;
        double due;
        qint64 minutes;
        bool busy;
    } cases[] = {
        {"busy", 15, 5, true},   // due inside the running event
        {"busy", 30, 5, false},  // due as it ends
        {"free", 15, 5, false},  // ends as the next one starts
        {"free", 15, 6, true},   // runs into it
        {"gone", 0, 5, false},
    };
    for (const auto& c : cases) {
        const auto rule = makeRule({Kind::calendar, Action::skip, Condition::conditionIs, QString::fromUtf8(c.calendar)});
        EXPECT_EQ(fixture.manager().calendarRuleMatches(*rule, *fixture.breakDue(at(c.due), c.minutes)), c.busy)
            << c.calendar << " due " << c.due << " for " << c.minutes;
    }
}

TEST_F(CalendarRulesTest, ScanSeesOnly24HoursAndStopsAtTheFirstUpcomingEventThatPassesTheFilter) {
    add(QStringLiteral("busy"), QStringLiteral("Lunch"), 10, 20);
    add(QStringLiteral("busy"), QStringLiteral("Daily standup"), 30, 40);
    add(QStringLiteral("busy"), QStringLiteral("Tomorrow's standup"), 25 * 60, 25 * 60 + 10);
    // The filter is split at commas and the spaces around each part are dropped. Lunch at minute
    // 10 contains neither part and is passed over, so the standup at 30 is the upcoming event.
    auto scan = fixture.manager().scanCalendarEvents(QStringLiteral("busy"), QStringLiteral(" Standup , 1:1 "));
    EXPECT_FALSE(scan.inProgressEnd);
    EXPECT_EQ(scan.upcomingStart, at(30));
    // The event that fits starts after 25 hours, outside the 24 that are scanned, so there is
    // nothing upcoming.
    scan = fixture.manager().scanCalendarEvents(QStringLiteral("busy"), QStringLiteral("tomorrow"));
    EXPECT_FALSE(scan.upcomingStart);
}

TEST(CalendarRuleFilterTest, CaseIgnoredAccentsCount) {
    CalendarEvent event = makeEvent(QStringLiteral("Daily standup"), Date(0), Date(60));
    // Puts "1:1" in the notes alone, so the filter "x,1:1" shows that notes are searched and that
    // one fitting part is enough.
    event.notes = QStringLiteral("then a 1:1");
    struct Case {
        const char* filter;
        bool passes;
    } cases[] = {{"", true}, {"Standup, 1:1", true}, {"Stand-up", false}, {",", false}, {"dàily", false},
                 {"x,1:1", true}};
    // An empty filter lets the event pass, but a lone comma does not: it is a filter without any
    // part that could fit. A hyphen or an accent that the event lacks prevents a match.
    for (const auto& c : cases)
        EXPECT_EQ(RulesManager::eventPassesFilter(event, QString::fromUtf8(c.filter)), c.passes) << c.filter;
}

}  // namespace
}  // namespace lumivex
