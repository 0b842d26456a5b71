/*
 * Drives the activity log and the break statistics through one simulated day, then checks the two
 * files they leave on disk. One clock and one queue serve both managers, so advancing the queue
 * moves the time they read and runs the saves that fall due. Activity is reported by direct calls,
 * while break counts are first set on the model and then recorded from it. Both managers get their
 * folders before the first event and are told to finish before the files are read.
 */
#include "activity/ActivityGroup.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityRecorder.h"
#include "activity/StatisticsManager.h"
#include "activity/tests/ActivityTestSupport.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "platform/NotificationCenter.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace lumivex;
using activitytest::local;
using testkit::ManualQueue;
using testkit::VirtualClock;

namespace {

// A file that cannot be opened or parsed gives an empty document, so the size checks further down
// stop the test before an entry is used.
QJsonDocument readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll());
}

// A working day on the virtual clock, on the day the clocks go forward: applications, idle time, two
// breaks that end (one finished, one postponed), then quitting a moment after the last break.
TEST(ActivityScenario, AWorkingDayLeavesItsDayFileAndStatistics) {
    // The pin comes before the first call of local(), which turns wall-clock times into moments
    // through the current calendar context.
    const CalendarContext::Pin pin(activitytest::zone);
    QTemporaryDir group;
    auto clock = std::make_shared<VirtualClock>(local(2025, 3, 30, 8, 55));
    auto queue = std::make_shared<ManualQueue>(clock);
    auto center = std::make_shared<NotificationCenter>(queue);
    auto recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityManager activity(recorder, clock, center);
    auto statistics = std::make_shared<StatisticsManager>(clock, queue);
    activity.prepareWithFolderURL(QUrl::fromLocalFile(group.path() + "/Activity"));
    statistics->prepareWithFolderURL(QUrl::fromLocalFile(group.path() + "/Library"));

    const auto makeBreak = [](const QString& identifier, const QString& name) {
        auto model = std::make_shared<Break>();
        model->info()->setIdentifier(identifier);
        model->info()->setName(name);
        model->info()->setLabel(ColorComponents(0.6, 0.5, 0.9, 1.0));
        return model;
    };
    const auto micro = makeBreak("micro", "Micro");
    const auto normal = makeBreak("normal", "Normal");
    // The counters are copied, changed and set as a new object, so each call builds on the break's
    // earlier ones: micro finishes twice and ends at 2 started, 2 done and 120 seconds. Recording
    // comes last because it reads the model.
    const auto ended = [&](const std::shared_ptr<Break>& model, bool finished) {
        auto counts = std::make_shared<Break::State::Counts>(*model->state()->counts());
        ++counts->todayStart;
        if (finished) {
            ++counts->todayDone;
            counts->todayDuration += 60;
        } else {
            ++counts->todayPostpone;
        }
        model->state()->setCounts(counts);
        statistics->recordBreakStatistics(*model);
    };
    // Time passes as it does: saves that fall due on the way run at their moment.
    const auto at = [&](int hour, int minute) { queue->advance(local(2025, 3, 30, hour, minute).timeIntervalSince(clock->now())); };

    at(9, 0);
    activity.startingAppWithName("Editor", "/usr/bin/editor", true);
    at(9, 30);
    activity.startingBreak(*micro);
    at(9, 31);
    ended(micro, true);
    activity.startingAppWithName("Editor", "/usr/bin/editor", true);
    // Minutes 40, 44, 48, 52 and 56 each add a browser entry and an editor entry, 10 in all.
    for (int minute = 40; minute < 60; minute += 4) {  // switching back and forth
        at(9, minute);
        activity.startingAppWithName("Browser", "/usr/bin/browser", true);
        at(9, minute + 2);
        activity.startingAppWithName("Editor", "/usr/bin/editor", true);
    }
    at(10, 0);
    activity.startingIdle();
    at(10, 20);
    activity.startingScreenOff();
    at(10, 25);
    activity.startingAppWithName("Editor", "/usr/bin/editor", true);
    at(11, 0);
    activity.startingBreak(*normal);
    ended(normal, false);
    at(11, 1);
    activity.startingAppWithName("Editor", "/usr/bin/editor", true);
    at(17, 0);
    ended(micro, true);
    activity.startingBreak(*micro);
    // The second micro break is still only in memory after 0.1 s; the flush below is what brings
    // it into the file.
    queue->advance(0.1);  // quitting right away: the statistics are still waiting for their save
    EXPECT_TRUE(statistics->hasPendingSave());
    activity.quitting();
    statistics->flushPendingSave();

    const QString dayFile = group.path() + "/Activity/2025/03/30.lvactivity";
    const QJsonObject day = readJson(dayFile).object();
    // The day is dated by its local noon, and 12:00 in Berlin's summer time is 10:00 UTC.
    EXPECT_EQ(day.value("date").toString(), "2025-03-30T10:00:00Z");
    const QJsonArray entries = day.value("activity").toArray();
    // 14 application entries, 3 breaks, one idle, one screen off, the launch and the quit make 21.
    ASSERT_EQ(entries.size(), 21);
    double total = 0;
    QStringList breaks;
    for (const QJsonValue& value : entries) {
        total += value.toObject().value("duration").toDouble();
        if (value.toObject().value("type") == "break") breaks << value.toObject().value("name").toString();
    }
    // Gapless from launch to quit, 8:55 to 17:00 (the clocks went forward at 2:00, before the day began).
    EXPECT_EQ(total, 8 * 3600 + 5 * 60);
    EXPECT_EQ(breaks, (QStringList{"Micro", "Normal", "Micro"}));
    EXPECT_EQ(entries.first().toObject().value("kind").toString(), "launch");
    EXPECT_EQ(entries.last().toObject().value("kind").toString(), "quit");

    // The day reads back whole and groups by the hour.
    const auto reread = ActivityDay::unloaded(local(2025, 3, 30, 12));
    reread->setJSON(day, clock->now());
    const auto groups = *reread->buildGroups(3600);
    // Groups start on whole hours: the launch at 8:55 falls in the one from 8:00, and the editor
    // stretch from 11:01 to 17:00 reaches into the one from 16:00.
    EXPECT_EQ(groups.front()->dateRange().start, local(2025, 3, 30, 8, 0));
    EXPECT_EQ(groups.back()->dateRange().start, local(2025, 3, 30, 16, 0));

    const QJsonArray days = readJson(group.path() + "/Library/Statistics.lvstats").array();
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].toObject().value("date").toString(), "2025-03-30T10:00:00Z");
    const QJsonObject recorded = days[0].toObject().value("breaks").toObject();
    EXPECT_EQ(recorded.value("micro").toObject(),
              (QJsonObject{{"version", 1}, {"started", 2}, {"postponed", 0}, {"skipped", 0}, {"done", 2}, {"duration", 120}}));
    EXPECT_EQ(recorded.value("normal").toObject().value("postponed").toInt(), 1);
}

}  // namespace
