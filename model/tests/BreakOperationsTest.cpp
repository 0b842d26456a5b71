/*
 * Checks what a Break reports once its schedule, state, controls and action lists are combined:
 * its frequency and duration, the postpones and skips left, the counter text, the remaining
 * actions and the due date. Tests write inputs through the parts the Break hands out, then query
 * the Break itself, so a reference taken once must keep pointing at the live part. Table-driven
 * tests build a new Break for each row, which keeps rows independent. The frequency, duration and
 * remaining-action tests instead change one Break step by step, so their statements depend on the
 * order they stand in.
 */
#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/tests/ActionTestValues.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <limits>

using lumivex::Break;
using lumivex::Date;
using lumivex::Interval;

namespace {

using Kind = Break::Schedule::Kind;
using Adjustment = Break::Schedule::Adjustment;
using LimitKind = Break::Controls::LimitKind;
using Stage = Break::Action::Stage;

using lumivex::testkit::at;

// Builds a fresh action on each call, so two actions with the same identifier are still separate
// objects. The interval is zero seconds throughout; the tests vary only the identifier and the
// stage.
std::shared_ptr<Break::Action> soundAction(const QString& identifier, Stage stage = Stage::afterStart) {
    return Break::Action::make(Break::Action::Kind::sound, identifier,
                               std::make_shared<Interval>(0, Interval::Units::second), stage);
}

using lumivex::testkit::identifiers;

}  // namespace

TEST(BreakOperations, FrequencyComesFromTheDrawnRandomValueTheCalendarOrTheSchedule) {
    Break breakModel;
    auto& schedule = *breakModel.schedule();
    auto& state = *breakModel.state();
    schedule.setFrequencyInterval(std::make_shared<Interval>(20, Interval::Units::minute));
    schedule.setKind(Kind::randomly);
    // An absent, zero, negative or infinite draw is unusable, and the frequency falls back to the
    // schedule: 20 minutes * 60 = 1200 seconds.
    for (std::optional<double> drawn : {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-5.0),
                                        std::optional<double>(std::numeric_limits<double>::infinity())}) {
        state.setRandomFrequency(drawn);
        EXPECT_EQ(breakModel.frequencyTimeInterval(), 1200.0);
    }
    state.setRandomFrequency(600.0);
    EXPECT_EQ(breakModel.frequencyTimeInterval(), 600.0);

    // A drawn value counts only for a random break.
    schedule.setKind(Kind::every);
    // The draw of 600 is still stored in the state, so getting 1200 shows that the kind decides
    // whether it is read.
    EXPECT_EQ(breakModel.frequencyTimeInterval(), 1200.0);
    schedule.setAdjustment(Adjustment::calendar);
    // In calendar mode the frequency is the gap from nextDue to nextEventStart: 10:00 to 10:15 is
    // 900 seconds. The 20-minute schedule interval is still set, so 1200 here would mean the
    // calendar was ignored.
    state.dates()->nextDue = at("2025-03-01T10:00:00Z");
    state.dates()->nextEventStart = at("2025-03-01T10:15:00Z");
    EXPECT_TRUE(breakModel.isCalendarBased());
    EXPECT_EQ(breakModel.frequencyTimeInterval(), 900.0);
}

// Pins the order of precedence: a session duration wins over everything, then the calendar event
// if the break follows the calendar, then the schedule interval.
TEST(BreakOperations, DurationComesFromTheSessionTheScheduleOrTheCalendarEvent) {
    Break breakModel;
    auto& schedule = *breakModel.schedule();
    auto& state = *breakModel.state();
    schedule.setDurationInterval(std::make_shared<Interval>(5, Interval::Units::minute));
    EXPECT_EQ(breakModel.durationTimeInterval(), 300.0);

    schedule.setAdjustment(Adjustment::calendar);
    EXPECT_EQ(breakModel.durationTimeInterval(), 0.0);  // nextEnd in the distant future
    // The event length, 10:00 to 10:05, happens to equal the schedule's 300 seconds. The 0
    // expected just before is what shows that the schedule interval is not used in calendar mode.
    state.dates()->nextDue = at("2025-03-01T10:00:00Z");
    state.dates()->nextEnd = at("2025-03-01T10:05:00Z");
    EXPECT_EQ(breakModel.durationTimeInterval(), 300.0);

    state.setSessionDuration(120.0);
    EXPECT_EQ(breakModel.durationTimeInterval(), 120.0);
    // Leaving calendar mode would bring back the schedule's 300 if the session duration did not
    // come first.
    schedule.setAdjustment(Adjustment::lastDue);
    EXPECT_EQ(breakModel.durationTimeInterval(), 120.0);
}

TEST(BreakOperations, OnlyRepeatingBreaksOfKindEveryFollowTheCalendar) {
    struct Case {
        Kind kind;
        Adjustment adjustment;
        bool calendar;
    };
    // Each false row changes one half of the condition, so both the kind and the adjustment have
    // to match.
    const Case cases[] = {{Kind::every, Adjustment::calendar, true},
                          {Kind::once, Adjustment::calendar, false},
                          {Kind::randomly, Adjustment::calendar, false},
                          {Kind::every, Adjustment::fixedTime, false}};
    for (const Case& c : cases) {
        Break breakModel;
        breakModel.schedule()->setKind(c.kind);
        breakModel.schedule()->setAdjustment(c.adjustment);
        EXPECT_EQ(breakModel.isCalendarBased(), c.calendar);
    }
}

TEST(BreakOperations, PostponesAndSkipsAreLimitedPerPeriod) {
    struct Case {
        const char* label;
        Kind kind;
        // When set, this replaces the schedule's kind in deciding whether a postpone is allowed,
        // in both directions: a timed session makes a manual break postponable, and a manual
        // session blocks a timed one.
        std::optional<Kind> sessionKind;
        bool onceConsumed;
        bool pendingDeletion;
        bool limit;
        LimitKind limitKind;
        // Limited rows use counters that differ, so reading the wrong one shows. In the "day
        // limit" row only today's 9 gives 10 - 9 = 1; the hour and break counters would give 0.
        qint64 today, hour, perBreak;
        // The limit of 10 minus the counter of the chosen period. It is computed even when the
        // limit is off, and it is not clamped: 12 postpones in one break give -2.
        qint64 remaining;
        bool canPostpone;
    };
    const Case cases[] = {
        {"plain", Kind::every, {}, false, false, false, LimitKind::day, 0, 0, 0, 10, true},
        {"manual", Kind::manually, {}, false, false, false, LimitKind::day, 0, 0, 0, 10, false},
        {"manual break in a timed session", Kind::manually, Kind::every, false, false, false, LimitKind::day, 0, 0, 0, 10, true},
        {"timed break in a manual session", Kind::every, Kind::manually, false, false, false, LimitKind::day, 0, 0, 0, 10, false},
        {"pending deletion", Kind::every, {}, false, true, false, LimitKind::day, 0, 0, 0, 10, false},
        {"once, used up", Kind::once, {}, true, false, false, LimitKind::day, 0, 0, 0, 10, false},
        {"once, used up, once session", Kind::once, Kind::once, true, false, false, LimitKind::day, 0, 0, 0, 10, true},
        {"once, not used up", Kind::once, {}, false, false, false, LimitKind::day, 0, 0, 0, 10, true},
        {"hour limit reached", Kind::every, {}, false, false, true, LimitKind::hour, 1, 10, 0, 0, false},
        {"hour limit not used", Kind::every, {}, false, false, false, LimitKind::hour, 1, 10, 0, 0, true},
        {"day limit", Kind::every, {}, false, false, true, LimitKind::day, 9, 10, 10, 1, true},
        {"break limit passed", Kind::every, {}, false, false, true, LimitKind::break_, 0, 0, 12, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Break breakModel;
        breakModel.schedule()->setKind(c.kind);
        breakModel.state()->setSessionKind(c.sessionKind);
        breakModel.state()->setOnceConsumed(c.onceConsumed);
        breakModel.state()->setPendingDeletion(c.pendingDeletion);
        auto& controls = *breakModel.controls();
        controls.setLimitPostpone(c.limit);
        controls.setPostponeLimit(10);
        controls.setPostponeLimitKind(c.limitKind);
        auto& counts = *breakModel.state()->counts();
        counts.todayPostpone = c.today;
        counts.hourPostpone = c.hour;
        counts.breakPostpone = c.perBreak;
        EXPECT_EQ(breakModel.postponesRemaining(), c.remaining);
        EXPECT_EQ(breakModel.canPostpone(), c.canPostpone);

        // Skips follow the same counting, and only their limit decides.
        controls.setLimitSkip(c.limit);
        controls.setSkipLimit(10);
        controls.setSkipLimitKind(c.limitKind);
        counts.todaySkip = c.today;
        counts.hourSkip = c.hour;
        counts.breakSkip = c.perBreak;
        EXPECT_EQ(breakModel.skipsRemaining(), c.remaining);
        // Kind, session and pending deletion play no part here: the "manual" row cannot be
        // postponed but can be skipped. With the limit on, 1 left allows a skip, while 0 and -2 do
        // not.
        EXPECT_EQ(breakModel.canSkip(), !c.limit || c.remaining > 0);
    }
}

TEST(BreakOperations, CountersTextSummarisesToday) {
    struct Case {
        qint64 started, postponed, hourPostponed, skipped, done;
        bool limitPostpone;
        LimitKind postponeKind;
        bool limitSkip;
        const char* text;
    };
    // With nothing started, the other counters are ignored, as the first row shows. "First" needs
    // exactly one start and no other activity; one start plus one done gives the ordinary wording.
    // The part in brackets appears only when that limit is on: 3 - 1 gives "2 left", 3 - 3 gives
    // "none left".
    const Case cases[] = {
        {0, 2, 0, 1, 1, false, LimitKind::day, false, "No Micro breaks yet today"},
        {1, 0, 0, 0, 0, false, LimitKind::day, false, "First Micro break today"},
        {1, 0, 0, 0, 1, false, LimitKind::day, false, "Micro break, done once today"},
        {2, 0, 0, 0, 0, false, LimitKind::day, false, "Micro break today"},
        {3, 1, 0, 2, 4, true, LimitKind::day, false,
         "Micro break, postponed once (2 left this day), skipped twice, done 4 times today"},
        {4, 3, 3, 0, 0, true, LimitKind::hour, false, "Micro break, postponed 3 times (none left this hour) today"},
        {2, 0, 0, 1, 0, false, LimitKind::day, true, "Micro break, skipped once (2 left this break) today"},
    };
    for (const Case& c : cases) {
        Break breakModel;
        breakModel.info()->setName("Micro");
        auto& controls = *breakModel.controls();
        controls.setPostponeLimit(3);
        controls.setLimitPostpone(c.limitPostpone);
        controls.setPostponeLimitKind(c.postponeKind);
        controls.setSkipLimit(3);
        controls.setLimitSkip(c.limitSkip);
        controls.setSkipLimitKind(LimitKind::break_);
        auto& counts = *breakModel.state()->counts();
        counts.todayStart = c.started;
        counts.todayPostpone = c.postponed;
        counts.hourPostpone = c.hourPostponed;
        counts.todaySkip = c.skipped;
        // The text shows today's count, but the amount left comes from this per-break counter,
        // because the skip limit kind is break_.
        counts.breakSkip = c.skipped;
        counts.todayDone = c.done;
        EXPECT_EQ(breakModel.countersString(), c.text);
    }
}

TEST(BreakOperations, RemainingActionsAreTakenOutAndResetByIdentifier) {
    Break breakModel;
    breakModel.setActions({soundAction("A"), soundAction("B"), soundAction("Button", Stage::whenButtonClicked), soundAction("C")});
    // B is listed twice to show that one removal takes out every entry with that identifier. The
    // argument is a new object, so matching cannot rely on pointers.
    breakModel.setRemainingActions({soundAction("A"), soundAction("B"), soundAction("B"), soundAction("C")});
    breakModel.state()->setPendingDeletionActionIdentifiers(QStringList{"B", "C", "B"});

    // Not waiting for deletion: the pending list stays as it is.
    breakModel.removeRemainingAction(*soundAction("A"));
    EXPECT_EQ(identifiers(breakModel.remainingActions()), (QStringList{"B", "B", "C"}));
    EXPECT_EQ(breakModel.state()->pendingDeletionActionIdentifiers(), (QStringList{"B", "C", "B"}));

    // From here a removal also strips the identifier from the pending list, duplicates included:
    // B, C, B becomes C.
    breakModel.state()->setPendingDeletion(true);
    breakModel.removeRemainingAction(*soundAction("B"));
    EXPECT_EQ(identifiers(breakModel.remainingActions()), QStringList{"C"});
    EXPECT_EQ(breakModel.state()->pendingDeletionActionIdentifiers(), QStringList{"C"});

    // An absent pending list stays absent.
    breakModel.state()->setPendingDeletionActionIdentifiers(std::nullopt);
    breakModel.removeRemainingAction(*soundAction("C"));
    EXPECT_EQ(breakModel.state()->pendingDeletionActionIdentifiers(), std::nullopt);

    // Kept as a copy, so it can be compared after the reset has replaced the identifier.
    const QUuid session = breakModel.scriptActionSessionIdentifier();
    // The reset refills the emptied list from the full action list in its order, leaving out the
    // action that waits for a button click. The full list itself stays unchanged.
    breakModel.resetRemainingActions();
    EXPECT_EQ(identifiers(breakModel.remainingActions()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(identifiers(breakModel.actions()), (QStringList{"A", "B", "Button", "C"}));
    EXPECT_NE(breakModel.scriptActionSessionIdentifier(), session);
}

TEST(BreakOperations, AManualBreakIsNeverDueByItself) {
    struct Case {
        Kind kind;
        std::optional<Kind> sessionKind;
        bool cleared;
    };
    // The session kind takes precedence here too: a manual break in a once session keeps its due
    // date, and only the first row is moved to the distant future.
    const Case cases[] = {{Kind::manually, {}, true}, {Kind::manually, Kind::once, false}, {Kind::every, {}, false}};
    for (const Case& c : cases) {
        Break breakModel;
        breakModel.schedule()->setKind(c.kind);
        breakModel.state()->setSessionKind(c.sessionKind);
        const Date before = breakModel.state()->dates()->nextDue;
        breakModel.clearManualDueDate();
        EXPECT_EQ(breakModel.state()->dates()->nextDue, c.cleared ? Date::distantFuture() : before);
    }
}
