// The Schedule page's model against a real scheduler on virtual time and calendars read from .ics
// files: each edit's follow-up, the linked fields, the weekday and minutes rules, the calendar
// search and the further options that survive a relaunch.
#include "settings-ui/schedule/tests/ScheduleFixture.h"

#include "model/break/State.h"
#include "scheduler/Scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::ScheduleFixture;
using Kind = Break::Schedule::Kind;
using Units = Interval::Units;

std::shared_ptr<Interval> mins(qint64 n) { return std::make_shared<Interval>(n, Units::minute); }

TEST(SchedulePageModel, aNewKindRunsItsFollowUpSavesAndTellsEveryone) {
    struct KindCase {
        const char* name;
        Kind from;
        Kind to;
        bool onceConsumed;
        bool dueNever;
        // Expected next due, in seconds from now (nullopt: the distant future).
        std::optional<double> dueIn;
        QString status;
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
        state.setIdle(Break::State::Idle::countingBackwards);
        const int posts = f.h.posts(Scheduler::breakRescheduledNotification);

        f.model->enumBinding(ScheduleField::kind).set(int(c.to));

        EXPECT_EQ(schedule.kind(), c.to);
        const Date due = state.dates()->nextDue;
        if (c.dueIn) {
            EXPECT_DOUBLE_EQ(due.timeIntervalSince(f.h.now()), *c.dueIn);
        } else {
            EXPECT_TRUE(due.isDistantFuture());
        }
        if (!c.status.isEmpty()) {
            EXPECT_EQ(state.statusString(), c.status);
        }
        EXPECT_EQ(schedule.frequencyInterval()->amount(), c.frequencyMinutes);
        EXPECT_EQ(state.idle(), Break::State::Idle::inactive);
        EXPECT_GT(f.h.posts(Scheduler::breakRescheduledNotification), posts);
        f.h.runPending();
        EXPECT_FALSE(f.item->hasChanges()) << "saved";
    }
}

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
        {"random breaks are not linked", Kind::randomly, ScheduleField::frequencyInterval, 3, 10, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleFixture f;
        auto& schedule = f.schedule();
        schedule.setKind(c.kind);
        schedule.setDurationInterval(mins(10));
        schedule.setFrequencyInterval(mins(60));
        const auto untouched = c.edited == ScheduleField::durationInterval ? schedule.frequencyInterval()
                                                                            : schedule.durationInterval();
        f.model->intervalBinding(c.edited).set(mins(c.value));
        EXPECT_EQ(schedule.durationInterval()->amount(), c.durationAfter);
        EXPECT_EQ(schedule.frequencyInterval()->amount(), c.frequencyAfter);
        // A linked field gets a new object; the one it had is left as it was.
        EXPECT_EQ(untouched->amount(), c.edited == ScheduleField::durationInterval ? 60 : 10);
    }
}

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
    ASSERT_FALSE(state.dates()->nextDue.isDistantFuture());
    f.model->adjustmentMinutesBinding().set(45);
    EXPECT_EQ(state.statusString(), QStringLiteral("changed schedule"));
    const QDateTime due = state.dates()->nextDue.toQDateTime().toTimeZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(due.time().minute(), 45);

    // An unchanged value is followed up all the same.
    QSignalSpy changed(f.model.get(), &SchedulePageModel::changed);
    f.model->adjustmentMinutesBinding().set(45);
    EXPECT_GE(changed.count(), 1);
}

TEST(SchedulePageModel, excludedWeekdaysAreStoredSortedAndTheLastDayStays) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    f.model->weekdayBinding(7).set(false);
    f.model->weekdayBinding(1).set(false);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("1|7"));
    f.model->weekdayBinding(1).set(true);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("7"));

    schedule.setExceptWeekdays(QStringLiteral("2||x|3|4|5|6|7"));
    EXPECT_FALSE(f.model->weekdayBinding(3).get());
    EXPECT_TRUE(f.model->weekdayBinding(1).get()) << "pieces that are no numbers are ignored";
    f.model->weekdayBinding(1).set(false);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("2||x|3|4|5|6|7")) << "the seventh day cannot go";
    EXPECT_TRUE(f.model->weekdayBinding(1).get());
    f.model->weekdayBinding(2).set(true);
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("3|4|5|6|7"));
}

TEST(SchedulePageModel, theCalendarAdjustmentSearchesTheCalendarAndRaisesTheRevision) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    schedule.setCalendarIdentifier(f.calendarIdentifier());
    schedule.setAvailability(Break::Schedule::Availability::allDayOnWeekdays);
    const int revision = f.model->calendarRevision();
    const int posts = f.h.posts(Scheduler::breakRescheduledNotification);
    // The scheduler's own search after the reset finds what the program's calendar would.
    f.h.calendar->nextEvent = {{ScheduleFixture::utc(2025, 1, 6, 10), ScheduleFixture::utc(2025, 1, 6, 10, 30)}};

    f.model->enumBinding(ScheduleField::adjustment).set(int(Break::Schedule::Adjustment::calendar));

    EXPECT_EQ(schedule.idle(), Break::Schedule::Idle::ignore);
    EXPECT_EQ(schedule.availability(), Break::Schedule::Availability::everyDay);
    EXPECT_EQ(f.model->calendarRevision(), revision + 1);
    EXPECT_FALSE(f.model->isReloading());
    EXPECT_GT(f.h.posts(Scheduler::breakRescheduledNotification), posts);
    const auto& dates = *f.item->document()->state()->dates();
    EXPECT_EQ(dates.nextEnd, ScheduleFixture::utc(2025, 1, 6, 10, 30));

    // A new filter does not search by itself; the reload does, from now, raising the revision.
    f.model->eventFilterBinding().set(QStringLiteral("review"));
    EXPECT_EQ(dates.nextEnd, ScheduleFixture::utc(2025, 1, 6, 10, 30));
    f.model->findNextCalendarEvent(true, true);
    EXPECT_EQ(f.model->calendarRevision(), revision + 2);
    EXPECT_EQ(dates.nextEnd, ScheduleFixture::utc(2025, 1, 7, 11, 0));

    // A calendar picked in the pop-up: stored with its titles, searched without a new revision.
    schedule.setCalendarTitle(QString());
    f.model->chooseCalendar(f.calendarIdentifier());
    EXPECT_EQ(schedule.calendarTitle(), QStringLiteral("Work"));
    EXPECT_EQ(f.model->calendarRevision(), revision + 2);
}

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
    f.model->setShowsMoreOptions(false);
    f.model->handleHighlightRequest(QStringLiteral("break.selected.schedule.kind"));
    EXPECT_FALSE(f.makeModel()->showsMoreOptions());
}

}  // namespace
}  // namespace lumivex
