// The Schedule page's model against a real scheduler on virtual time and calendars read from .ics
// files: each edit's follow-up, the linked fields, the weekday and minutes rules, the calendar
// search and the further options that survive a relaunch.
#include "settings-ui/schedule/tests/ScheduleFixture.h"

#include "model/break/State.h"
#include "scheduler/Scheduler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::ScheduleFixture;
using Kind = Break::Schedule::Kind;
using Units = Interval::Units;

std::shared_ptr<Interval> mins(qint64 n) { return std::make_shared<Interval>(n, Units::minute); }

// The old kind, the intervals and the state are set straight on the document, where no follow-up
// runs. Only the new kind goes through the model's binding, so what is measured afterwards comes
// from that one edit.
TEST(SchedulePageModel, aNewKindRunsItsFollowUpSavesAndTellsEveryone) {
    struct KindCase {
        const char* name;
        Kind from;
        Kind to;
        bool onceConsumed;
        // Puts the due date in the distant future before the edit, so a due date found afterwards
        // was set by the follow-up: 5 minutes of frequency give 300 seconds from now.
        bool dueNever;
        // Expected next due, in seconds from now (nullopt: the distant future).
        std::optional<double> dueIn;
        QString status;
        // Expected after the edit. Each case starts with a 10 minute break every 5 minutes, so 10
        // here means the frequency was raised to the duration, and 5 that it was left alone.
        qint64 frequencyMinutes;
    };
    const std::vector<KindCase> cases{
        {"manually: not due, ready", Kind::every, Kind::manually, false, false, std::nullopt, "ready", 5},
        {"once, never due before: due a frequency from now", Kind::manually, Kind::once, false, true, 5 * 60, "", 5},
        {"once, already consumed: not due", Kind::every, Kind::once, true, false, std::nullopt, "", 5},
        // No work time is left between two breaks, so the reset makes it due a second on.
        {"every, frequency below the duration: raised to it, then reset", Kind::manually, Kind::every, false, false,
         1, "changed schedule kind", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleFixture f;
        auto& schedule = f.schedule();
        schedule.setKind(c.from);
        schedule.setDurationInterval(mins(10));
        schedule.setFrequencyInterval(mins(5));
        auto& state = *f.item->document()->state();
        state.setOnceConsumed(c.onceConsumed);
        if (c.dueNever) state.dates()->nextDue = Date::distantFuture();
        // Starts from another idle state than the one expected, otherwise the check for inactive
        // would pass without a reset.
        state.setIdle(Break::State::Idle::countingBackwards);
        // Counted after the setup, because preparing the break may have posted already; only the
        // growth from here matters.
        const int posts = f.h.posts(Scheduler::breakRescheduledNotification);

        f.model->enumBinding(ScheduleField::kind).set(int(c.to));

        EXPECT_EQ(schedule.kind(), c.to);
        const Date due = state.dates()->nextDue;
        if (c.dueIn) {
            // Virtual time stands still during the edit, so the distance to now can be compared as
            // an exact number of seconds.
            EXPECT_DOUBLE_EQ(due.timeIntervalSince(f.h.now()), *c.dueIn);
        } else {
            EXPECT_TRUE(due.isDistantFuture());
        }
        // An empty status in the table means that the case does not check it.
        if (!c.status.isEmpty()) {
            EXPECT_EQ(state.statusString(), c.status);
        }
        EXPECT_EQ(schedule.frequencyInterval()->amount(), c.frequencyMinutes);
        EXPECT_EQ(state.idle(), Break::State::Idle::inactive);
        EXPECT_GT(f.h.posts(Scheduler::breakRescheduledNotification), posts);
        // The save is left to the harness's queue, so the document is checked for changes only
        // after that has run.
        f.h.runPending();
        EXPECT_FALSE(f.item->hasChanges()) << "saved";
    }
}

// Starts from 10 minutes every 60 and edits one of the two. The value typed is kept and the other
// gives way: a frequency of 3 pulls the duration from 10 to 3, a duration of 90 pushes the
// frequency from 60 to 90, and a duration of 20 fits and moves nothing.
TEST(SchedulePageModel, durationAndFrequencyStayLinkedForEveryBreaks) {
    struct LinkCase {
        const char* name;
        Kind kind;
        ScheduleField edited;
        qint64 value;
        qint64 durationAfter, frequencyAfter;
    };
    const std::vector<LinkCase> cases{
        {"a frequency below the duration lowers the duration", Kind::every, ScheduleField::frequencyInterval, 3, 3, 3},
        {"a duration above the frequency raises the frequency", Kind::every, ScheduleField::durationInterval, 90, 90,
         90},
        {"within each other, nothing else moves", Kind::every, ScheduleField::durationInterval, 20, 20, 60},
        {"a random break's shortest gap takes the longest break down with it", Kind::randomly,
         ScheduleField::frequencyInterval, 3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleFixture f;
        auto& schedule = f.schedule();
        schedule.setKind(c.kind);
        schedule.setDurationInterval(mins(10));
        schedule.setFrequencyInterval(mins(60));
        // Holds on to the interval object of the field that is not edited. If the model changed
        // that object in place instead of replacing it, anyone else sharing it would see the
        // amount change, and the last check below would fail.
        const auto untouched = c.edited == ScheduleField::durationInterval ? schedule.frequencyInterval()
                                                                            : schedule.durationInterval();
        f.model->intervalBinding(c.edited).set(mins(c.value));
        EXPECT_EQ(schedule.durationInterval()->amount(), c.durationAfter);
        EXPECT_EQ(schedule.frequencyInterval()->amount(), c.frequencyAfter);
        // A linked field gets a new object; the one it had is left as it was.
        EXPECT_EQ(untouched->amount(), c.edited == ScheduleField::durationInterval ? 60 : 10);
    }
}

// Each end of a random break's ranges, typed past its neighbour, carries the neighbours along, so the
// schedule kept (and written) can always be drawn from; the page then shows no error.
TEST(SchedulePageModel, aRandomBreaksRangesStayInOrderWhateverIsTyped) {
    // In each row the result satisfies d <= bigD <= f <= bigF. The typed value stays and only the
    // neighbours it passes move onto it: from 10, 20, 60, 90 a longest break of 75 lifts the
    // shortest gap from 60 to 75 but leaves 90, while a longest gap of 8 pulls the other three
    // down to 8.
    struct RangeCase {
        const char* name;
        ScheduleField edited;
        qint64 value;
        // Minutes after the edit: shortest and longest break, shortest and longest gap.
        qint64 d, bigD, f, bigF;
    };
    // From 10 to 20 minutes of break, every 60 to 90 minutes.
    const std::vector<RangeCase> cases{
        {"shortest break within its range", ScheduleField::durationInterval, 15, 15, 20, 60, 90},
        {"shortest break above the longest", ScheduleField::durationInterval, 50, 50, 50, 60, 90},
        {"shortest break above the shortest gap", ScheduleField::durationInterval, 70, 70, 70, 70, 90},
        {"shortest break above every gap", ScheduleField::durationInterval, 120, 120, 120, 120, 120},
        {"longest break below the shortest", ScheduleField::maximumDurationInterval, 5, 5, 5, 60, 90},
        {"longest break above the shortest gap", ScheduleField::maximumDurationInterval, 75, 10, 75, 75, 90},
        {"shortest gap below the longest break", ScheduleField::frequencyInterval, 15, 10, 15, 15, 90},
        {"shortest gap below every break", ScheduleField::frequencyInterval, 5, 5, 5, 5, 90},
        {"shortest gap above the longest", ScheduleField::frequencyInterval, 120, 10, 20, 120, 120},
        {"longest gap below the shortest", ScheduleField::maximumFrequencyInterval, 30, 10, 20, 30, 30},
        {"longest gap below every break", ScheduleField::maximumFrequencyInterval, 8, 8, 8, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleFixture f;
        auto& schedule = f.schedule();
        schedule.setKind(Kind::randomly);
        // Marks the ranges as configured, so that the four intervals set next are the ones the
        // edit starts from.
        schedule.setHasConfiguredRandomRanges(true);
        schedule.setDurationInterval(mins(10));
        schedule.setMaximumDurationInterval(mins(20));
        schedule.setFrequencyInterval(mins(60));
        schedule.setMaximumFrequencyInterval(mins(90));

        f.model->intervalBinding(c.edited).set(mins(c.value));

        // Compared in seconds, so the result does not depend on the unit an interval is kept in:
        // 75 minutes are 4500.
        EXPECT_EQ(schedule.durationInterval()->timeInterval(), c.d * 60.0);
        EXPECT_EQ(schedule.maximumDurationInterval()->timeInterval(), c.bigD * 60.0);
        EXPECT_EQ(schedule.frequencyInterval()->timeInterval(), c.f * 60.0);
        EXPECT_EQ(schedule.maximumFrequencyInterval()->timeInterval(), c.bigF * 60.0);
        // The streamed text is evaluated only when the check fails, which is when there is an
        // error to dereference.
        EXPECT_FALSE(schedule.randomRangesError()) << schedule.randomRangesError()->toStdString();
    }

    // Typed as 50 ... 30 seconds, in either order: what is kept, and written, is in order.
    for (const bool minimumFirst : {true, false}) {
        SCOPED_TRACE(minimumFirst ? "50 typed, then 30" : "30 typed, then 50");
        ScheduleFixture f;
        auto& schedule = f.schedule();
        // Random is chosen through the binding here, so the ranges come from the page's own
        // follow-up and not from the test's setters.
        f.model->enumBinding(ScheduleField::kind).set(int(Kind::randomly));
        const auto secs = [](qint64 n) { return std::make_shared<Interval>(n, Units::second); };
        // The later entry wins. With 50 first, the longest break of 30 pulls the shortest down to
        // 30; with 30 first, the shortest break of 50 lifts the longest to 50.
        if (minimumFirst) {
            f.model->intervalBinding(ScheduleField::durationInterval).set(secs(50));
            f.model->intervalBinding(ScheduleField::maximumDurationInterval).set(secs(30));
        } else {
            f.model->intervalBinding(ScheduleField::maximumDurationInterval).set(secs(30));
            f.model->intervalBinding(ScheduleField::durationInterval).set(secs(50));
        }
        f.h.runPending();
        EXPECT_FALSE(f.item->hasChanges()) << "saved";
        // Reads the JSON of the document instead of the schedule object, to see the order that the
        // next launch would load.
        const QJsonObject stored = QJsonDocument::fromJson(*f.item->document()->json()).object()["schedule"].toObject();
        const auto seconds = [&](const char* key) {
            const QJsonObject interval = stored[key].toObject();
            // The amounts can be compared as bare numbers only while both ends are written in the
            // same unit.
            EXPECT_EQ(interval["units"].toString(), QStringLiteral("second")) << key;
            return interval["amount"].toInteger();
        };
        EXPECT_LE(seconds("durationInterval"), seconds("maximumDurationInterval"));
        EXPECT_EQ(seconds("durationInterval"), minimumFirst ? 30 : 50);
        EXPECT_FALSE(schedule.randomRangesError());
    }

    // A kind chosen when the ranges kept from an earlier time no longer fit the duration.
    ScheduleFixture f;
    // The kept maximums are both too small here: 5 minutes against a duration of 30, and a longest
    // gap of 10 against the fixture's frequency of 60. They are set directly, so nothing corrects
    // them until the kind is chosen.
    auto& schedule = f.schedule();
    schedule.setHasConfiguredRandomRanges(true);
    schedule.setDurationInterval(mins(30));
    schedule.setMaximumDurationInterval(mins(5));
    schedule.setMaximumFrequencyInterval(mins(10));
    f.model->enumBinding(ScheduleField::kind).set(int(Kind::randomly));
    EXPECT_FALSE(schedule.randomRangesError());
    // The longest break was raised from 5 to 30 minutes to meet the shortest one.
    EXPECT_EQ(schedule.maximumDurationInterval()->timeInterval(), 30 * 60.0);
    EXPECT_EQ(f.item->document()->state()->statusString(), QStringLiteral("changed schedule kind"));
}

// The minutes are kept within 0 to 59 by clamping, not by wrapping: 75 becomes 59, not 15, and -3
// becomes 0.
TEST(SchedulePageModel, minutesPastTheHourAreClampedAndMoveAFixedTimeBreakAtOnce) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    for (const auto& [typed, stored] : std::vector<std::pair<qint64, qint64>>{{75, 59}, {-3, 0}, {30, 30}}) {
        f.model->adjustmentMinutesBinding().set(typed);
        EXPECT_EQ(schedule.adjustmentMinutes(), stored) << typed;
    }

    // A fixed-time break that already has a due date: the new minute applies now, not after the
    // next break.
    f.model->enumBinding(ScheduleField::adjustment).set(int(Break::Schedule::Adjustment::fixedTime));
    auto& state = *f.item->document()->state();
    // Without a due date there would be nothing to move at once, so the rest of the test depends
    // on this.
    ASSERT_FALSE(state.dates()->nextDue.isDistantFuture());
    f.model->adjustmentMinutesBinding().set(45);
    EXPECT_EQ(state.statusString(), QStringLiteral("changed schedule"));
    // Minutes past the hour belong to the wall clock, so the due date is read in the zone the
    // scheduler runs in.
    const QDateTime due = state.dates()->nextDue.toQDateTime().toTimeZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(due.time().minute(), 45);

    // An unchanged value is followed up all the same.
    QSignalSpy changed(f.model.get(), &SchedulePageModel::changed);
    f.model->adjustmentMinutesBinding().set(45);
    // At least one signal is asked for, not an exact count, since a follow-up may tell of more
    // than one change.
    EXPECT_GE(changed.count(), 1);
}

// The schedule stores the excluded days, so a binding set to false adds its number and one set to
// true removes it. Turning off 7 and then 1 still gives "1|7", sorted by number and not by the
// order of the clicks.
TEST(SchedulePageModel, excludedWeekdaysAreStoredSortedAndTheLastDayStays) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    f.model->weekdayBinding(7).set(false);
    f.model->weekdayBinding(1).set(false);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("1|7"));
    f.model->weekdayBinding(1).set(true);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("7"));

    // Leaves one day of the week, day 1, and mixes in an empty piece and a letter to show how the
    // parser treats them.
    schedule.setExceptWeekdays(QStringLiteral("2||x|3|4|5|6|7"));
    EXPECT_FALSE(f.model->weekdayBinding(3).get());
    EXPECT_TRUE(f.model->weekdayBinding(1).get()) << "pieces that are no numbers are ignored";
    // Excluding day 1 as well would leave no day for the break. The edit is refused as a whole, so
    // even the odd pieces of the string stay as they were.
    f.model->weekdayBinding(1).set(false);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("2||x|3|4|5|6|7")) << "the seventh day cannot go";
    EXPECT_TRUE(f.model->weekdayBinding(1).get());
    // An accepted edit writes the list anew from the numbers read: 2 goes, and the empty piece and
    // the "x" go with it.
    f.model->weekdayBinding(2).set(true);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("3|4|5|6|7"));
}

TEST(SchedulePageModel, theCalendarAdjustmentSearchesTheCalendarAndRaisesTheRevision) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    schedule.setCalendarIdentifier(f.calendarIdentifier());
    // Set to something other than everyDay, so that the check below shows the calendar adjustment
    // resetting it.
    schedule.setAvailability(Break::Schedule::Availability::allDayOnWeekdays);
    // The revision is compared relative to this, because building and refreshing the model may
    // already have raised it.
    const int revision = f.model->calendarRevision();
    const int posts = f.h.posts(Scheduler::breakRescheduledNotification);
    // The scheduler's own search after the reset finds what the program's calendar would.
    f.h.calendar->nextEvent = {{ScheduleFixture::utc(2025, 1, 6, 10), ScheduleFixture::utc(2025, 1, 6, 10, 30)}};

    f.model->enumBinding(ScheduleField::adjustment).set(int(Break::Schedule::Adjustment::calendar));

    EXPECT_EQ(schedule.idle(), Break::Schedule::Idle::ignore);
    EXPECT_EQ(schedule.availability(), Break::Schedule::Availability::everyDay);
    EXPECT_EQ(f.model->calendarRevision(), revision + 1);
    // The search has ended by the time the binding returns, so its result can be read without
    // running the queue.
    EXPECT_FALSE(f.model->isReloading());
    EXPECT_GT(f.h.posts(Scheduler::breakRescheduledNotification), posts);
    // A reference into the break's state: the later checks read it again and see what each new
    // search wrote.
    const auto& dates = *f.item->document()->state()->dates();
    EXPECT_EQ(dates.nextEnd, ScheduleFixture::utc(2025, 1, 6, 10, 30));

    // A new filter does not search by itself; the reload does, from now, raising the revision.
    f.model->eventFilterBinding().set(QStringLiteral("review"));
    EXPECT_EQ(dates.nextEnd, ScheduleFixture::utc(2025, 1, 6, 10, 30));
    // The next event matching the filter ends the following day at 11:00 UTC, so the end moves
    // there from 10:30 today.
    f.model->findNextCalendarEvent(true, true);
    EXPECT_EQ(f.model->calendarRevision(), revision + 2);
    EXPECT_EQ(dates.nextEnd, ScheduleFixture::utc(2025, 1, 7, 11, 0));

    // A calendar picked in the pop-up: stored with its titles, searched without a new revision.
    schedule.setCalendarTitle(QString());
    f.model->chooseCalendar(f.calendarIdentifier());
    // The title was cleared just before, so this one can only have come from the calendar picked.
    EXPECT_EQ(schedule.calendarTitle(), QStringLiteral("Work"));
    EXPECT_EQ(f.model->calendarRevision(), revision + 2);
}

// Whether the further options show is kept in the preferences, not in the break. A highlight path
// opens them only if its row is among them: the skip option does, the basics and the kind do not.
TEST(SchedulePageModel, furtherOptionsAreSharedStoredAndOpenedByTheirHighlightPaths) {
    ScheduleFixture f;
    EXPECT_FALSE(f.model->showsMoreOptions());
    f.model->handleHighlightRequest(QStringLiteral("break.selected.schedule.basics"));
    EXPECT_FALSE(f.model->showsMoreOptions());
    f.model->handleHighlightRequest(QStringLiteral("break.selected.schedule.skipForHigherPriority"));
    EXPECT_TRUE(f.model->showsMoreOptions());
    EXPECT_TRUE(f.defaults->boolForKey(SchedulePageModel::showsMoreOptionsKey));
    // A second page (another break, or after a relaunch) opens the same way.
    EXPECT_TRUE(f.makeModel()->showsMoreOptions());
    // Closing is stored too. The path that follows names a row that is visible anyway, so it must
    // not open them again.
    f.model->setShowsMoreOptions(false);
    f.model->handleHighlightRequest(QStringLiteral("break.selected.schedule.kind"));
    // A new model has only the preferences to go by, which shows that the closed state was
    // written.
    EXPECT_FALSE(f.makeModel()->showsMoreOptions());
}

}  // namespace
}  // namespace lumivex
