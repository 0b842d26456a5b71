#pragma once

#include "core/CalendarContext.h"
#include "core/Interval.h"
#include "platform/NotificationCenter.h"
#include "platform/testing/FakeIdleSource.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"
#include "platform/testing/ScriptedRandomSource.h"
#include "platform/testing/SequentialUuidSource.h"
#include "platform/testing/VirtualClock.h"
#include "scheduler/Scheduler.h"
#include "scheduler/testing/ServiceDoubles.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace lumivex {
class BreakManager;
class Settings;
class SettingsManager;
}  // namespace lumivex

namespace lumivex::testkit {

// An interval of that many minutes.
inline std::shared_ptr<Interval> minutes(qint64 n) { return std::make_shared<Interval>(n, Interval::Units::minute); }

// A scheduler on virtual time: wall clock, uptime and continuous time move only when the test moves
// them, the one-second timer fires as the test advances, the machine sleeps on request (with the
// will-sleep and did-wake events), idle time is scripted, and every neighbour is a recording
// double. Its own group folder under the test's data home; calendar pinned to Europe/Berlin.
class SchedulerHarness {
public:
    // Monday 2025-01-06 10:00 in Berlin. Breaks start through `realStarter` when given, else
    // through the recording starter; the teasers come from `messages` when given, else from the
    // recording neighbours.
    // `makeIdleSource`, when given, makes the idle source the scheduler reads (on the harness's
    // clock) in place of the scripted one. `statistics`, when given, takes the break outcomes in
    // place of the recording neighbour.
    using IdleSourceMaker = std::function<std::shared_ptr<IdleSource>(const std::shared_ptr<VirtualClock>&)>;
    explicit SchedulerHarness(std::shared_ptr<BreakStarter> realStarter = nullptr,
                              std::shared_ptr<MessageService> messages = nullptr,
                              const IdleSourceMaker& makeIdleSource = {},
                              std::shared_ptr<StatisticsRecorder> statistics = nullptr);
    ~SchedulerHarness();
    SchedulerHarness(const SchedulerHarness&) = delete;
    SchedulerHarness& operator=(const SchedulerHarness&) = delete;

    // Starts the scheduler (with the instance lock unless told otherwise).
    Scheduler::PrepareResult prepare(bool holdsInstanceLock = true);

    // ---- Time ----
    // `seconds` of awake time: every timer fire and queued block runs at its moment.
    void advance(double seconds);
    // That many one-second passes of the cycle.
    void tick(int passes = 1) { advance(passes); }
    // Runs the queued blocks that are due now.
    void runPending() { queue->runPending(); }
    // Delivers what travels over local connections and what then waits on the main queue.
    void settle();
    // The machine sleeps for that long: will-sleep, wall and continuous time move, did-wake.
    void sleep(double seconds);
    // The wall clock shows this moment (uptime stays).
    void setNow(Date date) { clock->setNow(date); }
    Date now() const { return clock->now(); }
    // A wall-clock time in the pinned zone.
    static Date local(int year, int month, int day, int hour, int minute = 0, int second = 0);

    // ---- Breaks and settings ----
    Settings& settings();
    void setLogging(bool on);
    // A break in the list (kind every, 60 minutes, 5 minutes long, due in an hour unless changed).
    std::shared_ptr<Break> addBreak(const QString& name, const std::function<void(Break&)>& configure = {});
    // A break written to the group folder, loaded when the scheduler prepares.
    void storeBreak(const std::shared_ptr<Break>& breakModel);
    std::shared_ptr<Break> breakNamed(const QString& name) const;
    QString groupPath() const { return groupPath_; }
    QString statePath(const QString& breakName) const;
    // A break's State.json as it is on disk (empty when there is none).
    QByteArray storedState(const QString& breakName) const;
    // Counts posts of a notification name from now on.
    int posts(const QString& name) const { return postCounts_.value(name); }

    CalendarContext::Pin zone{QByteArray("Europe/Berlin")};
    std::shared_ptr<VirtualClock> clock;
    // The scheduler stalls for this long right after its next reading of the wall clock (preempted,
    // stopped): every clock moves alike, between two of its readings.
    void stallAfterNextWallReading(double seconds);
    // The same right after the `readings`-th reading from now of any of its clocks.
    void stallAfterReadings(int readings, double seconds);
    std::shared_ptr<ManualQueue> queue;
    std::shared_ptr<ManualTimerFactory> timers;
    std::shared_ptr<NotificationCenter> notifications;
    std::shared_ptr<FakeIdleSource> idle;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<ScriptedRandomSource> random;
    std::shared_ptr<SequentialUuidSource> uuids;
    CallLog calls = std::make_shared<QStringList>();
    std::shared_ptr<FakeRules> rules;
    std::shared_ptr<RecordingActivity> activity;
    std::shared_ptr<FakeCalendar> calendar;
    std::shared_ptr<FakeFocus> focus;
    std::shared_ptr<RecordingNeighbours> neighbours;
    std::shared_ptr<UndoStack> undo;
    std::shared_ptr<RecordingStarter> starter;
    std::shared_ptr<RecordingHealth> health;
    std::shared_ptr<SettingsManager> settingsManager;
    std::shared_ptr<BreakManager> breakManager;
    std::shared_ptr<Scheduler> scheduler;
    LogCapture logs;

private:
    QString groupIdentifier_;
    QString groupPath_;
    QMap<QString, int> postCounts_;
    std::vector<Subscription> observers_;
};

}  // namespace lumivex::testkit
