/*
 * Builds a scheduler whose services are test doubles, with real settings and break managers on a
 * group folder of its own. One virtual clock drives the queue, the timers and the doubles, while
 * the scheduler reads it through a wrapper that can stall. Tests usually store breaks, call
 * prepare(), then move time with advance() or sleep() and look at the doubles or the files on
 * disk. The break state's clock is shared by the whole process, so only one harness should live at
 * a time.
 */
#include "scheduler/testing/SchedulerHarness.h"

#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Changes.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/Synced.h"
#include "platform/BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <utility>

namespace lumivex::testkit {

namespace {
// Numbers the group folders, so each harness in a process gets its own.
int harnessCount = 0;

// The scheduler's view of the virtual clock, which can stall between two readings.
class StallingClock final : public Clock {
public:
    explicit StallingClock(std::shared_ptr<VirtualClock> base) : base_(std::move(base)) {}
    Date now() const override {
        const Date now = base_->now();
        // The stall comes after the reading is taken: with 5 seconds set at 10:00:00, this call
        // returns 10:00:00 and the next one 10:00:05. The exchange clears the stall before the
        // clock moves, so it happens once.
        if (const double stall = std::exchange(stall_, 0.0); stall > 0) base_->advance(stall);
        counted();
        return now;
    }
    double uptime() const override {
        const double uptime = base_->uptime();
        counted();
        return uptime;
    }
    double continuousTime() const override {
        const double continuous = base_->continuousTime();
        counted();
        return continuous;
    }
    Subscription observeWallClockSet(std::function<void()> changed) override {
        return base_->observeWallClockSet(std::move(changed));
    }
    void stallAfterNextWallReading(double seconds) { stall_ = seconds; }
    void stallAfterReadings(int readings, double seconds) {
        countdown_ = readings;
        countedStall_ = seconds;
    }

private:
    void counted() const {
        // With 3 readings asked for, the first two bring the countdown to 2 and 1, and the third
        // moves the clock after its value was taken. Wall clock, uptime and continuous readings
        // all count; at zero nothing more happens.
        if (countdown_ > 0 && --countdown_ == 0) base_->advance(countedStall_);
    }

    std::shared_ptr<VirtualClock> base_;
    mutable double stall_ = 0;
    mutable int countdown_ = 0;
    double countedStall_ = 0;
};
}  // namespace

void SchedulerHarness::stallAfterNextWallReading(double seconds) {
    // The unchecked cast holds because the constructor always puts a StallingClock here. The
    // harness's own `clock` is the one beneath it, so a test's readings through now() use up no
    // stall.
    std::static_pointer_cast<StallingClock>(scheduler->services().clock)->stallAfterNextWallReading(seconds);
}

void SchedulerHarness::stallAfterReadings(int readings, double seconds) {
    std::static_pointer_cast<StallingClock>(scheduler->services().clock)->stallAfterReadings(readings, seconds);
}

// The initialisers build on one another in the order the header declares the members: the clock
// before the queue, the queue before the timers and notifications, the call list before the
// doubles that write to it. Keep that order when adding a member.
SchedulerHarness::SchedulerHarness(std::shared_ptr<BreakStarter> realStarter, std::shared_ptr<MessageService> messages,
                                   const IdleSourceMaker& makeIdleSource,
                                   std::shared_ptr<StatisticsRecorder> statistics)
    : clock(std::make_shared<VirtualClock>(local(2025, 1, 6, 10))),
      queue(std::make_shared<ManualQueue>(clock)),
      timers(std::make_shared<ManualTimerFactory>(queue)),
      notifications(std::make_shared<NotificationCenter>(queue)),
      idle(std::make_shared<FakeIdleSource>(clock)),
      workspace(std::make_shared<FakeWorkspace>()),
      random(std::make_shared<ScriptedRandomSource>()),
      uuids(std::make_shared<SequentialUuidSource>()),
      rules(std::make_shared<FakeRules>(calls)),
      activity(std::make_shared<RecordingActivity>(calls)),
      calendar(std::make_shared<FakeCalendar>()),
      focus(std::make_shared<FakeFocus>()),
      neighbours(std::make_shared<RecordingNeighbours>(calls)),
      undo(std::make_shared<UndoStack>()),
      starter(std::make_shared<RecordingStarter>()),
      health(std::make_shared<RecordingHealth>()) {
    Break::State::setClock(clock);
    groupIdentifier_ = QStringLiteral("com.zarvo.lumivex.scheduler-test%1").arg(++harnessCount);
    groupPath_ = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(groupIdentifier_);
    // The count starts again in each process, so a run that ended without its destructor may have
    // left a folder of this name.
    QDir(groupPath_).removeRecursively();
    QDir().mkpath(groupPath_);

    settingsManager = std::make_shared<SettingsManager>(
        BundleInfo(QJsonObject{{QStringLiteral("ZarvoProductGroupIdentifier"), groupIdentifier_}}), clock);
    auto menu = std::make_shared<FileMenuHook>();
    breakManager = std::make_shared<BreakManager>(
        settingsManager->groupContainerURL(), BreakManager::prioritiesOf(settingsManager), menu);

    SchedulerServices services;
    services.clock = std::make_shared<StallingClock>(clock);
    services.mainQueue = queue;
    services.timers = timers;
    services.notifications = notifications;
    services.settingsManager = settingsManager;
    services.breakManager = breakManager;
    services.random = random;
    services.uuids = uuids;
    services.idleSource = makeIdleSource ? makeIdleSource(clock) : idle;
    services.workspace = workspace;
    // The bridge is ignored: the scheduler gets the same FakeRules the test sets up through
    // `rules`.
    services.makeRules = [this](const std::shared_ptr<SettingsBridge>&) { return rules; };
    services.activity = activity;
    // By default the activity double also takes the statistics, so both land in the one call list
    // in order.
    services.statistics = statistics ? std::move(statistics) : std::static_pointer_cast<StatisticsRecorder>(activity);
    services.calendar = calendar;
    // The calendar reads the base clock, so its searches don't count towards a stall set for the
    // scheduler.
    calendar->now = [clock = clock] { return clock->now(); };
    services.focus = focus;
    services.messages = messages ? std::move(messages) : neighbours;
    services.themes = neighbours;
    services.analytics = neighbours;
    services.actions = neighbours;
    services.app = neighbours;
    services.settingsWindow = undo;
    services.health = health;
    services.starter = realStarter ? realStarter : std::static_pointer_cast<BreakStarter>(starter);
    scheduler = std::make_shared<Scheduler>(services);

    // Only these three names are counted; posts() gives 0 for another.
    for (const QString& name : {Scheduler::addedOrRemovedBreakNotification, Scheduler::breakRescheduledNotification,
                                Scheduler::pausedOrResumedBreaksNotification})
        observers_.push_back(notifications->addObserver(name, [this, name](const Notification&) { ++postCounts_[name]; }));
}

SchedulerHarness::~SchedulerHarness() {
    // The observers write to postCounts_, so they go first. The scheduler is released next, while
    // the break state's clock and the group folder are still there.
    observers_.clear();
    scheduler.reset();
    Break::State::setClock(nullptr);
    QDir(groupPath_).removeRecursively();
}

Scheduler::PrepareResult SchedulerHarness::prepare(bool holdsInstanceLock) {
    const auto result = scheduler->prepare(holdsInstanceLock);
    // Blocks that start-up queued for this moment have run by the time the test gets the result.
    queue->runPending();
    return result;
}

void SchedulerHarness::advance(double seconds) { queue->advance(seconds); }

void SchedulerHarness::sleep(double seconds) {
    workspace->send(Workspace::EventKind::willSleep);
    // What will-sleep queued must run before the clock jumps, or it would see the time after the
    // sleep. What did-wake queues waits for the next advance() or runPending().
    queue->runPending();
    clock->sleep(seconds);
    workspace->send(Workspace::EventKind::didWake);
}

Date SchedulerHarness::local(int year, int month, int day, int hour, int minute, int second) {
    return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second),
                                         QTimeZone(QByteArray("Europe/Berlin"))));
}

Settings& SchedulerHarness::settings() { return *settingsManager->settings(); }

void SchedulerHarness::setLogging(bool on) { settings().changes()->setLogChanges(on); }

// `configure` runs after the defaults and before the manager gets the break, so it can override
// any of them, the name included. A break added as "Lunch" at 10:00 has the identifier "LUNCH-ID"
// and is due at 11:00.
std::shared_ptr<Break> SchedulerHarness::addBreak(const QString& name, const std::function<void(Break&)>& configure) {
    auto breakModel = std::make_shared<Break>();
    breakModel->info()->setName(name);
    breakModel->info()->setIdentifier(name.toUpper() + QStringLiteral("-ID"));
    auto& schedule = *breakModel->schedule();
    schedule.setKind(Break::Schedule::Kind::every);
    schedule.setFrequencyInterval(std::make_shared<Interval>(60, Interval::Units::minute));
    schedule.setDurationInterval(std::make_shared<Interval>(5, Interval::Units::minute));
    schedule.setSkipForHigherPriority(false);
    breakModel->state()->dates()->nextDue = now().addingTimeInterval(3600);
    if (configure) configure(*breakModel);
    breakManager->add(breakModel);
    return breakModel;
}

void SchedulerHarness::storeBreak(const std::shared_ptr<Break>& breakModel) {
    // A separate manager writes to the same folder, so the harness's own doesn't hold the break
    // until it loads it. Call this before prepare().
    BreakManager writer(settingsManager->groupContainerURL(), [] { return QStringList(); },
                        std::make_shared<FileMenuHook>());
    writer.add(breakModel);
    writer.save(breakModel);
}

std::shared_ptr<Break> SchedulerHarness::breakNamed(const QString& name) const {
    // The first match wins when names repeat; without a match the result is null.
    for (const auto& breakModel : breakManager->breaks())
        if (breakModel->info()->name() == name) return breakModel;
    return nullptr;
}

QString SchedulerHarness::statePath(const QString& breakName) const {
    return groupPath_ + QStringLiteral("/Items/") + breakName + QStringLiteral(".lumivexbreak/State.json");
}

QByteArray SchedulerHarness::storedState(const QString& breakName) const {
    QFile file(statePath(breakName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SchedulerHarness::settle() {
    // A delivered message can queue a block, and that block can send another message, so the two
    // take turns. Twenty rounds bound the exchange; virtual time stands still meanwhile.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        runPending();
    }
}

}  // namespace lumivex::testkit
