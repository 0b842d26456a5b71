/*
 * Gives the break helper's tests a clock, windows, flashes and a break that need no real time or
 * screen. VirtualTime holds one queue, and its services take both the clock and the timers from
 * it. The fakes start their Waits on those services, so a fade or a flash completes when the test
 * advances that same queue. Build a fake from the services of the VirtualTime that the test
 * advances, or its completion does not come.
 */
#pragma once

#include "breakhelper/BreakSession.h"
#include "breakhelper/BreakWindowCoordinator.h"
#include "breakhelper/FlashScreenPresenter.h"
#include "breakhelper/HelperServices.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace lumivex::testkit {

// Virtual time: the clock and the timers move only when the test advances the queue.
struct VirtualTime {
    // Must stay declared before the services, whose initializer already uses the queue.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    HelperServices services{queue->clock(), std::make_shared<ManualTimerFactory>(queue)};

    void advance(double seconds) { queue->advance(seconds); }
    // Advances in steps of `step`, stopping early once `done` holds.
    template <typename F>
    bool advanceUntil(F done, double limit, double step = 0.05) {
        // The condition is checked before a step is taken, so one that already holds costs no
        // virtual time, and once more after the last step. With a limit of 60 and the default
        // step, the loop gives up after about 1200 steps.
        for (double t = 0; t < limit; t += step) {
            if (done()) return true;
            queue->advance(step);
        }
        return done();
    }
};

// Windows that show nothing, record what they were asked and take the fade's time.
class RecordingCoordinator final : public BreakWindowCoordinator {
public:
    explicit RecordingCoordinator(HelperServices services) : services_(std::move(services)) {}

    void show() override { calls << QStringLiteral("show"); }
    void makeBreakWindows() override { calls << QStringLiteral("makeBreakWindows"); }
    void fadeOutBreakWindows() override { calls << QStringLiteral("fadeOutBreakWindows"); }
    void hideBreakWindows() override { calls << QStringLiteral("hideBreakWindows"); }
    void tearDown() override { calls << QStringLiteral("tearDown"); }
    void animatePanels(double alpha, double duration, std::function<void()> completion) override {
        // The numbers become part of the text that tests compare: alpha 0 over 2 seconds is
        // recorded as "animatePanels 0 2".
        calls << QStringLiteral("animatePanels %1 %2").arg(alpha).arg(duration);
        // The coordinator owns the Wait that will run the completion. The list is not pruned, so
        // finished Waits stay until the coordinator is destroyed.
        fades_.push_back(std::make_unique<Wait>(services_, duration, std::move(completion)));
    }
    void startPanelVisibilityTracking() override { calls << QStringLiteral("tracking"); }
    void resizeControlPanels() override { calls << QStringLiteral("resize"); }
    void closeControlPanels() override { calls << QStringLiteral("closeControlPanels"); }

    QStringList calls;

private:
    HelperServices services_;
    std::vector<std::unique_ptr<Wait>> fades_;
};

// A flash that lasts its duration on the virtual clock.
class TimedFlashes final : public FlashScreenPresenter {
public:
    explicit TimedFlashes(HelperServices services) : services_(std::move(services)) {}
    void present(const FlashScreenOptions& options, std::function<void()> done) override {
        ++presented;
        flashes_.push_back(std::make_unique<Wait>(services_, options.duration(), std::move(done)));
    }
    int presented = 0;

private:
    HelperServices services_;
    std::vector<std::unique_ptr<Wait>> flashes_;
};

// A break with the usual test settings: 300 seconds, begins after 3 and ends over 2 seconds.
inline std::shared_ptr<Break> makeBreak(const QString& name = QStringLiteral("Normal"), qint64 seconds = 300) {
    auto b = std::make_shared<Break>();
    b->info()->setIdentifier(name + QStringLiteral("-id"));
    b->info()->setName(name);
    b->schedule()->setKind(Break::Schedule::Kind::every);
    b->schedule()->setDue(Break::Schedule::Due::startImmediately);
    b->schedule()->setDurationInterval(std::make_shared<Interval>(seconds, Interval::Units::second));
    // Has an effect once a test changes the due kind to ask; the break then waits this long for
    // its user.
    b->schedule()->setDueAskInterval(std::make_shared<Interval>(60, Interval::Units::second));
    auto& c = *b->controls();
    c.setBeginningSeconds(3);
    c.setEndingSeconds(2);
    c.setPanelVisibility(Break::Controls::PanelVisibility::always);
    // The optional controls start switched off, so that a test turns on just what it examines.
    c.setShowPostpone1(false);
    c.setShowPostpone2(false);
    c.setShowSkip(false);
    c.setShowEndEarly(false);
    c.setShowEndWhenDone(false);
    c.setDeferDelay(false);
    c.setShowDeferCounters(false);
    c.setLimitSkip(false);
    return b;
}

}  // namespace lumivex::testkit
