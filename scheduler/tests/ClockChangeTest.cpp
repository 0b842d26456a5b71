// The wall clock set back or forward while time runs on (the user, the network, another system's
// boot): neither time passing nor sleep. The virtual clock moves wall time alone.
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"

#include "platform/Log.h"
#include "platform/testing/Printers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::FakeHelper;
using lumivex::testkit::FakeHelperConnector;
using lumivex::testkit::SchedulerHarness;
using Phase = Break::State::Phase;

namespace clock_change_test {

struct Jump {
    double seconds;
    QString line;
};
const Jump jumps[] = {{-3600, "The clock was set back by 3600 seconds; due dates move with it"},
                      {7200, "The clock was set forward by 7200 seconds; due dates move with it"}};

// The first quarter past an hour after `date` (January in Berlin: one hour ahead of UTC).
Date quarterPastAfter(Date date) {
    QDateTime local = date.toQDateTime().toOffsetFromUtc(3600);
    local.setTime(QTime(local.time().hour(), 15));
    Date slot = Date::fromQDateTime(local);
    while (slot <= date) slot = slot.addingTimeInterval(3600);
    return slot;
}

class ClockChange : public ::testing::Test {
protected:
    void SetUp() override {
        sessions->attach(*h.scheduler);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.settings().advanced()->setIdleDetector(Settings::Advanced::IdleDetector::eventSource);
        h.settings().advanced()->setIdleSeconds(300);
        h.setLogging(true);
    }
    void settle() { h.settle(); }
    void advance(double seconds) {
        h.advance(seconds);
        settle();
    }
    // The wall clock alone moves; the next pass sees it.
    void setClock(double seconds) { h.clock->setNow(h.now().addingTimeInterval(seconds)); }
    double untilDue(const std::shared_ptr<Break>& b) const {
        return b->state()->dates()->nextDue.timeIntervalSince(h.now());
    }
    QString storedDue(const QString& name) const {
        QFile file(h.statePath(name));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("dates").toObject().value("nextDue").toString();
    }
    SchedulerLifecycle& lifecycle() { return h.scheduler->lifecycle(); }
    // A break made due now, whose window reports it started and begun.
    std::shared_ptr<Break> runReportedBreak(const QString& name) {
        h.idle->input();
        auto b = h.addBreak(name, [&](Break& b) { b.state()->dates()->nextDue = h.now(); });
        advance(1);
        const QString id = b->info()->identifier();
        connector->helper()->report(ipc::StartingBreak{id});
        connector->helper()->report(ipc::BeginningBreak{id});
        settle();
        return b;
    }

    std::shared_ptr<FakeHelperConnector> connector = std::make_shared<FakeHelperConnector>();
    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(connector);
    SchedulerHarness h{sessions};
};

// Between breaks a break due in 15 minutes is still due in 15 minutes, on disk too; nothing counts
// as idle or asleep (a natural-break reset would make it due in an hour). A break due at minutes
// past the hour is due at that minute of the next hour after the new time.
TEST_F(ClockChange, BetweenBreaksTheTimeToEachBreakStays) {
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.seconds);
        auto micro = h.addBreak("Micro" + QString::number(jump.seconds), [&](Break& b) {
            b.schedule()->setResetWhenIdle(true);
            b.schedule()->setResetWhenIdleInterval(testkit::minutes(10));
            b.state()->dates()->nextDue = quarterPastAfter(h.now());
        });
        auto hourly = h.addBreak("Hourly" + QString::number(jump.seconds), [&](Break& b) {
            b.schedule()->setAdjustment(Break::Schedule::Adjustment::fixedTime);
            b.schedule()->setAdjustmentMinutes(15);
            b.state()->dates()->nextDue = quarterPastAfter(h.now());
        });
        advance(1);
        h.idle->input();
        h.logs.clear();
        const double before = untilDue(micro);
        const Date hourlyDue = hourly->state()->dates()->nextDue;

        setClock(jump.seconds);
        advance(1);
        EXPECT_DOUBLE_EQ(untilDue(micro), before - 1);
        EXPECT_EQ(storedDue(micro->info()->name()), micro->state()->dates()->nextDue.toISOString());
        EXPECT_EQ(hourly->state()->dates()->nextDue, hourlyDue.addingTimeInterval(jump.seconds));
        EXPECT_TRUE(h.logs.contains(jump.line)) << h.logs.lines().join('\n').toStdString();
        EXPECT_FALSE(h.logs.contains("was asleep since"));
        EXPECT_FALSE(h.scheduler->idle().idleDate());
        EXPECT_EQ(micro->state()->idle(), Break::State::Idle::inactive);
        // The passes after it go on as before.
        advance(60);
        EXPECT_DOUBLE_EQ(untilDue(micro), before - 61);
    }
}

// A stall of this program (preempted, stopped, busy) between the passes or between two readings of
// its clocks moves the wall clock and the continuous time alike: no change of the clock, and the
// breaks' due dates keep their times, between breaks and in one.
TEST_F(ClockChange, AStallOfThisProgramIsNoChangeOfTheClock) {
    auto micro = h.addBreak("Micro", [&](Break& b) { b.state()->dates()->nextDue = h.now().addingTimeInterval(600); });
    advance(1);
    h.idle->input();
    h.logs.clear();
    const Date due = micro->state()->dates()->nextDue;
    for (const double stall : {37.0, 10.0, 60.0}) {
        SCOPED_TRACE(stall);
        h.stallAfterNextWallReading(stall);
        advance(1);
        h.idle->input();
        advance(1);
        h.clock->advance(stall);
        advance(1);
        h.idle->input();
    }
    EXPECT_TRUE(h.logs.lines().filter("The clock was set").isEmpty()) << h.logs.lines().join('\n').toStdString();
    EXPECT_EQ(micro->state()->dates()->nextDue, due);
    auto b = runReportedBreak("Walk");
    h.logs.clear();
    h.stallAfterNextWallReading(37);
    advance(1);
    EXPECT_EQ(lifecycle().currentBreak(), b);
    EXPECT_TRUE(h.logs.lines().filter("The clock was set").isEmpty()) << h.logs.lines().join('\n').toStdString();
}

// A stall at any point among the readings of the clocks that a pass makes, between its wall clock
// and its continuous time or after both, between breaks and during one: no change of the clock.
TEST_F(ClockChange, AStallAnywhereAmongAPasssClockReadingsIsNoChangeOfTheClock) {
    auto micro = h.addBreak("Micro", [&](Break& b) { b.state()->dates()->nextDue = h.now().addingTimeInterval(3000); });
    advance(1);
    std::shared_ptr<Break> running;
    for (const bool during : {false, true}) {
        if (during) running = runReportedBreak("Walk");
        for (int reading = 1; reading <= 8; ++reading) {
            SCOPED_TRACE(QStringLiteral("after reading %1, %2").arg(reading).arg(during ? "during a break" : "between breaks").toStdString());
            h.idle->input();
            h.logs.clear();
            const double left = untilDue(micro);
            h.stallAfterReadings(reading, 37);
            advance(1);
            advance(1);
            EXPECT_TRUE(h.logs.lines().filter("The clock was set").isEmpty()) << h.logs.lines().join('\n').toStdString();
            EXPECT_DOUBLE_EQ(untilDue(micro), left - 2 - 37);
            EXPECT_EQ(lifecycle().currentBreak(), running);
        }
    }
}

// During a break the clock jumps: the break neither runs away nor counts as slept through; it
// ends when the window says so and counts its real length, and is due again an interval after its
// real start. A window that never reports the end is given up on after the break's real length.
TEST_F(ClockChange, ARunningBreakKeepsItsRealLength) {
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.seconds);
        auto b = runReportedBreak("Walk" + QString::number(jump.seconds));
        auto helper = connector->helper();
        const QString id = b->info()->identifier();
        advance(60);
        h.logs.clear();
        setClock(jump.seconds);
        advance(1);
        EXPECT_TRUE(h.logs.contains(jump.line));
        EXPECT_FALSE(h.logs.contains("was asleep since"));
        advance(238);
        ASSERT_EQ(lifecycle().currentBreak(), b);
        helper->report(ipc::EndingBreak{id, true});
        helper->report(ipc::EndedBreak{id, 0});
        settle();
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        EXPECT_EQ(b->state()->lastPhase(), Phase::done);
        EXPECT_EQ(b->state()->counts()->todayDone, 1);
        EXPECT_EQ(b->state()->counts()->todayDuration, 299);
        EXPECT_DOUBLE_EQ(untilDue(b), 3600 - 299);
    }
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.seconds);
        const QString name = "Silent" + QString::number(jump.seconds);
        h.idle->input();
        auto b = h.addBreak(name, [&](Break& b) { b.state()->dates()->nextDue = h.now(); });
        advance(1);
        auto helper = connector->helper();
        helper->report(ipc::StartingBreak{b->info()->identifier()});
        settle();
        advance(60);
        setClock(jump.seconds);
        // Five minutes long, given up on a minute after that.
        advance(300 + SchedulerLifecycle::runawayMarginSeconds - 60);
        EXPECT_EQ(lifecycle().currentBreak(), b);
        advance(1);
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        EXPECT_EQ(b->state()->statusString(), "ready");
    }
}

// The clock set again just after a reading found it set (a busy machine, a clock set twice in a
// moment): the reading handed back is the one the dates followed, and the second change is followed
// at the next reading, never measured against dates that have not followed it: the running break is
// not taken for a runaway, and its window keeps its connection.
TEST_F(ClockChange, AClockSetAgainWhileTheFirstChangeIsFollowedIsFollowedInTurn) {
    auto b = runReportedBreak("Walk");
    auto helper = connector->helper();
    const QString id = b->info()->identifier();
    advance(10);
    h.logs.clear();
    bool again = true;
    const int sink = log::addSink([&](log::Channel, const QString& line) {
        if (!again || !line.contains(jumps[1].line)) return;
        again = false;
        h.clock->setNow(h.now().addingTimeInterval(7200), false);
    });
    h.clock->setNow(h.now().addingTimeInterval(7200), false);
    lifecycle().checkRunawayBreak();
    log::removeSink(sink);
    EXPECT_FALSE(again);
    EXPECT_EQ(lifecycle().currentBreak(), b) << "no runaway";
    advance(1);
    EXPECT_EQ(h.logs.lines().filter(jumps[1].line).size(), 2);
    advance(288);
    helper->report(ipc::EndingBreak{id, true});
    helper->report(ipc::EndedBreak{id, 0});
    settle();
    EXPECT_EQ(b->state()->lastPhase(), Phase::done);
    EXPECT_EQ(b->state()->counts()->todayDuration, 299);
    EXPECT_FALSE(h.logs.contains("was asleep since"));
}

// Every date the breaks keep, each set back and forward, between breaks and while another break
// runs: a span from now (a due date counted from now, a pause) keeps what is left of it; the record
// of what happened keeps its time of the clock.
TEST_F(ClockChange, EveryKeptDateFollowsItsRule) {
    using Dates = Break::State::Dates;
    struct Kept {
        const char* what;
        std::function<void(Break&)> configure;
        Date Dates::*field;
        double offset;
        bool span;
    };
    const Kept kept[] = {
        {"due, counted from now", {}, &Dates::nextDue, 15 * 60, true},
        {"paused for 30 minutes", {}, &Dates::pausedUntil, 30 * 60, true},
        {"last done", {}, &Dates::lastDone, -20 * 60, false},
        {"last deferred", {}, &Dates::lastDeferred, -10 * 60, false},
        {"last messaged", {}, &Dates::lastMessaged, -5 * 60, false},
    };
    int n = 0;
    for (const bool during : {false, true})
        for (const Jump& jump : jumps)
            for (const Kept& k : kept) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(k.what).arg(jump.seconds).arg(during ? "during a break" : "between breaks").toStdString());
                const QString suffix = QString::number(++n);
                h.idle->input();
                std::shared_ptr<Break> running;
                if (during) {
                    running = h.addBreak("Walk" + suffix, [&](Break& b) { b.state()->dates()->nextDue = h.now(); });
                    advance(1);
                    connector->helper()->report(ipc::StartingBreak{running->info()->identifier()});
                    connector->helper()->report(ipc::BeginningBreak{running->info()->identifier()});
                    settle();
                    ASSERT_EQ(lifecycle().currentBreak(), running);
                }
                auto b = h.addBreak("Kept" + suffix, [&](Break& b) {
                    if (k.configure) k.configure(b);
                    b.state()->dates()->nextDue = h.now().addingTimeInterval(50 * 60);
                    (*b.state()->dates()).*k.field = h.now().addingTimeInterval(k.offset);
                });
                advance(1);
                const double before = ((*b->state()->dates()).*k.field).timeIntervalSince(h.now());
                const bool paused = b->state()->isPaused();
                setClock(jump.seconds);
                advance(1);
                const double after = ((*b->state()->dates()).*k.field).timeIntervalSince(h.now());
                EXPECT_DOUBLE_EQ(after, k.span ? before - 1 : before - jump.seconds - 1);
                EXPECT_EQ(b->state()->isPaused(), paused);
                if (running) {
                    connector->helper()->report(ipc::EndingBreak{running->info()->identifier(), true});
                    connector->helper()->report(ipc::EndedBreak{running->info()->identifier(), 0});
                    settle();
                    EXPECT_EQ(running->state()->counts()->todayDuration, 2);
                    h.breakManager->deleteBreak(running);
                }
                h.breakManager->deleteBreak(b);
            }
}

// A command in the same second as the change, before any pass has seen it, counts from the new
// clock once: whether the system said the clock was set or only the readings show it (a clock
// faked inside the process).
TEST_F(ClockChange, ACommandRightAfterTheChangeIsNotMovedAgain) {
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        const QString suffix = announced ? "A" : "B";
        auto micro = h.addBreak("Micro" + suffix, [&](Break& b) { b.state()->dates()->nextDue = h.now().addingTimeInterval(61); });
        auto paused = h.addBreak("Paused" + suffix);
        advance(1);
        h.clock->setNow(h.now().addingTimeInterval(10 * 3600), announced);
        h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(micro), 15);
        h.scheduler->pauseBreak(h.scheduler->bridgeBreakForBreak(paused), 30 * 60);
        advance(1);
        // Postponed from its due date, a minute on.
        EXPECT_DOUBLE_EQ(untilDue(micro), 60 + 15 * 60 - 1);
        EXPECT_DOUBLE_EQ(paused->state()->dates()->pausedUntil.timeIntervalSince(h.now()), 30 * 60 - 1);
        advance(60);
        EXPECT_DOUBLE_EQ(untilDue(micro), 15 * 60 - 1);
        EXPECT_TRUE(paused->state()->isPaused());
    }
}

// Every kind of break, its date set every way, the clock set forward and then back: a date set as
// a span from now (a command, a postponement, a pause, an interval counted from now, the end that
// actions count from) keeps what is left of it, whatever the kind; a date set to the clock (the
// reset or the step after a break of a calendar or fixed-time break) is due at its first slot
// after the new time, and is back at its old slot when the clock is back; no jump makes a break
// due.
TEST_F(ClockChange, EachDateFollowsAsItWasSetForEveryKindOfBreak) {
    using Dates = Break::State::Dates;
    using Kind = Break::Schedule::Kind;
    using Adjustment = Break::Schedule::Adjustment;
    // Calendar events every day at 11:30 for half an hour; minutes past the hour: 15.
    for (int day = 0; day < 5; ++day) {
        const Date start = SchedulerHarness::local(2025, 1, 6 + day, 11, 30);
        h.calendar->events.emplace_back(start, start.addingTimeInterval(1800));
    }
    // A calendar break: the first event after the new time.
    const auto calendarSlot = [&](Date, Date, Date now) {
        for (const auto& [start, end] : h.calendar->events)
            if (start > now) return start;
        return Date::distantFuture();
    };
    // A fixed-time break: as many slots after the new time as its due date was after the old one.
    const auto fixedSlot = [](Date before, Date due, Date now) {
        int ahead = 0;
        for (Date slot = quarterPastAfter(before); slot <= due; slot = slot.addingTimeInterval(3600)) ++ahead;
        return quarterPastAfter(now).addingTimeInterval(3600.0 * (ahead - 1));
    };
    struct KindCase {
        const char* name;
        std::function<void(Break&)> configure;
        std::function<Date(Date, Date, Date)> slot;
    };
    const KindCase kinds[] = {
        {"every", {}, {}},
        {"randomly",
         [](Break& b) {
             b.schedule()->setKind(Kind::randomly);
             b.schedule()->setMaximumFrequencyInterval(testkit::minutes(90));
         },
         {}},
        {"once", [](Break& b) { b.schedule()->setKind(Kind::once); }, {}},
        {"fixed time",
         [](Break& b) {
             b.schedule()->setAdjustment(Adjustment::fixedTime);
             b.schedule()->setAdjustmentMinutes(15);
         },
         fixedSlot},
        {"calendar", [](Break& b) { b.schedule()->setAdjustment(Adjustment::calendar); }, calendarSlot},
    };
    struct WayCase {
        const char* name;
        std::function<void(const std::shared_ptr<Break>&)> set;
        // Whether the date is set to the clock for a break due at times of the clock.
        bool toClock;
        std::function<Date(const Dates&)> read;
    };
    const auto bridge = [&](const std::shared_ptr<Break>& b) { return h.scheduler->bridgeBreakForBreak(b); };
    const auto due = [](const Dates& d) { return d.nextDue; };
    const WayCase ways[] = {
        {"reset", [&](const auto& b) { h.scheduler->resetBreak(bridge(b), std::nullopt); }, true, due},
        {"after a break", [&](const auto& b) { h.scheduler->dueDates().rescheduleAfterBreak(b, "skipped"); }, true, due},
        {"made due in 10 minutes",
         [&](const auto& b) { h.scheduler->setDueDate(h.now().addingTimeInterval(600), bridge(b)); }, false, due},
        {"postponed 10 minutes", [&](const auto& b) { h.scheduler->postponeBreak(bridge(b), 10); }, false, due},
        {"paused 30 minutes", [&](const auto& b) { h.scheduler->pauseBreak(bridge(b), 30 * 60); }, false,
         [](const Dates& d) { return d.pausedUntil; }},
        {"done 2 minutes ago", [&](const auto& b) { b->state()->dates()->lastDone = h.now().addingTimeInterval(-120); },
         false, [](const Dates& d) { return d.lastDoneAsSpan(); }},
        {"postponed 2 minutes ago",
         [&](const auto& b) { b->state()->dates()->lastDeferred = h.now().addingTimeInterval(-120); }, false,
         [](const Dates& d) { return d.lastDeferredAsSpan(); }},
    };
    int n = 0;
    for (const KindCase& kind : kinds)
        for (const WayCase& way : ways)
            for (const double jump : {5400.0, -3600.0}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, clock %3").arg(kind.name, way.name).arg(jump).toStdString());
                const QString name = QStringLiteral("B%1").arg(++n);
                h.idle->input();
                auto b = h.addBreak(name, [&](Break& b) {
                    if (kind.configure) kind.configure(b);
                });
                way.set(b);
                advance(1);
                const auto& dates = *b->state()->dates();
                const Date before = way.read(dates);
                const double left = before.timeIntervalSince(h.now());
                const bool toClock = kind.slot && way.toClock;
                h.logs.clear();

                const Date oldNow = h.now();
                setClock(jump);
                advance(1);
                if (before.isDistantFuture()) {
                    EXPECT_TRUE(way.read(dates).isDistantFuture());
                } else if (toClock) {
                    EXPECT_EQ(way.read(dates), kind.slot(oldNow, before, h.now()));
                } else {
                    EXPECT_DOUBLE_EQ(way.read(dates).timeIntervalSince(h.now()), left - 1);
                }

                setClock(-jump);
                advance(1);
                if (toClock) {
                    EXPECT_EQ(way.read(dates), before) << "back at its slot";
                } else if (!before.isDistantFuture()) {
                    EXPECT_DOUBLE_EQ(way.read(dates).timeIntervalSince(h.now()), left - 2);
                }
                EXPECT_FALSE(h.logs.contains(name + " break is due")) << h.logs.lines().join('\n').toStdString();
                EXPECT_TRUE(h.starter->requests.isEmpty());
                h.breakManager->deleteBreak(b);
            }
}

// A calendar break due in an hour, the clock set on past its event and back: due in an hour again,
// not at the next day's event. A fixed-time break the same: its slot kept, no break given.
TEST_F(ClockChange, ABreakSetToTheClockKeepsItsSlotWhenTheClockComesBack) {
    const Date event = h.now().addingTimeInterval(3600);
    h.calendar->events = {{event, event.addingTimeInterval(900)},
                          {event.addingTimeInterval(86400), event.addingTimeInterval(86400 + 900)}};
    auto meeting = h.addBreak("Meeting", [](Break& b) { b.schedule()->setAdjustment(Break::Schedule::Adjustment::calendar); });
    auto hourly = h.addBreak("Hourly", [](Break& b) {
        b.schedule()->setAdjustment(Break::Schedule::Adjustment::fixedTime);
        b.schedule()->setAdjustmentMinutes(40);
    });
    h.scheduler->resetBreak(h.scheduler->bridgeBreakForBreak(meeting), std::nullopt);
    h.scheduler->resetBreak(h.scheduler->bridgeBreakForBreak(hourly), std::nullopt);
    advance(1);
    ASSERT_EQ(meeting->state()->dates()->nextDue, event);
    const Date slot = hourly->state()->dates()->nextDue;
    for (const double jump : {5400.0, 3600.0}) {
        setClock(jump);
        advance(1);
        EXPECT_EQ(meeting->state()->dates()->nextDue, event.addingTimeInterval(86400));
        setClock(-jump);
        advance(1);
        EXPECT_EQ(meeting->state()->dates()->nextDue, event);
        EXPECT_EQ(hourly->state()->dates()->nextDue, slot);
    }
    EXPECT_TRUE(h.starter->requests.isEmpty());
    EXPECT_EQ(storedDue("Meeting"), event.toISOString());
}

}  // namespace clock_change_test
