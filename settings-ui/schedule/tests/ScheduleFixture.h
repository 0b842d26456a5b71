/*
 * Sets up a scheduler with one prepared break and a page model showing it, so that a test can edit
 * through the model's bindings and read the same document back. The harness has to stay the first
 * member, because the preferences and the calendar manager are initialized with its clock. The
 * break exists only once the harness is prepared, so the constructor body fetches it and then
 * builds the model.
 */
#pragma once
// A Schedule page model over a real scheduler on virtual time (Monday 2025-01-06 10:00 in Berlin),
// one break "Work" (every 60 minutes, 5 minutes long) and the calendar of tests/data/work.ics.

#include "activity/CalendarManager.h"
#include "model/break/BreakBridge.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/IcsEventStore.h"
#include "scheduler/Scheduler.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "settings-ui/schedule/SchedulePageModel.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

struct ScheduleFixture {
    ScheduleFixture() {
        h.addBreak(QStringLiteral("Work"));
        EXPECT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        item = h.scheduler->breaks().front();
        model = makeModel();
        model->refresh(item);
    }

    static QString calendarPath() { return QStringLiteral(LUMIVEX_SCHEDULE_TEST_DATA "/work.ics"); }
    static QString calendarIdentifier() { return QFileInfo(calendarPath()).canonicalFilePath(); }
    static Date utc(int year, int month, int day, int hour, int minute = 0) {
        return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()));
    }
    // Another model over the same scheduler and preferences reads what the first one stored.
    std::unique_ptr<SchedulePageModel> makeModel() const {
        return std::make_unique<SchedulePageModel>(h.scheduler, calendar, h.notifications, defaults);
    }
    Break::Schedule& schedule() const { return *item->document()->schedule(); }

    SchedulerHarness h;
    // A new UUID in the name keeps one fixture's stored options out of the next.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(
        QDir::tempPath() + QStringLiteral("/schedule-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
        h.clock);
    std::shared_ptr<CalendarManager> calendar = std::make_shared<CalendarManager>(
        std::make_shared<IcsEventStore>(QStringList{calendarPath()}), h.clock);
    std::shared_ptr<BreakBridge> item;
    std::unique_ptr<SchedulePageModel> model;
};

}  // namespace lumivex::testkit
