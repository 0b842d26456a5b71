#include "breakhelper/RunningClock.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumivex;

namespace {

// Run in a child process of one thread, whose signal mask this test may set as the program does.
// 0 when all went well; otherwise the number of the check that failed.
int continueTakenOnTheMainThread() {
    RunningClock::holdContinueSignal();
    const auto base = std::make_shared<testkit::VirtualClock>();
    const RunningClock clock(base, nullptr);
    const double before = clock.continuousTime();

    // A thread started afterwards holds the signal back too, so it cannot take a continue away.
    bool heldInThread = false;
    std::thread other([&heldInThread] {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        heldInThread = sigismember(&mask, SIGCONT) == 1;
        // The stop ends: every clock has moved on by three minutes; the continue comes to the process.
        kill(getpid(), SIGCONT);
    });
    base->advance(180);
    other.join();
    if (!heldInThread) return 1;
    // The first look after it takes the three minutes off, however the continue travelled.
    if (std::abs(clock.continuousTime() - before) > 0.01) return 2;
    if (std::abs(clock.stoppedSeconds() - 180) > 0.01) return 3;
    // Time that passes after it counts again.
    base->advance(2);
    if (std::abs(clock.continuousTime() - before - 2) > 0.01) return 4;
    return 0;
}

// A clock whose program is stopped for three minutes just before one of its readings (of either
// clock or of the continues so far): counted from `stopAtReading`, the nth reading comes after it.
class StoppedBetweenReadings final : public Clock {
public:
    Date now() const override { return base_.now(); }
    double uptime() const override { return reading(), base_.uptime(); }
    double continuousTime() const override { return reading(), base_.continuousTime(); }
    Subscription observeWallClockSet(std::function<void()> changed) override {
        return base_.observeWallClockSet(std::move(changed));
    }
    unsigned continues() const { return reading(), continues_; }
    void stopAtReading(int n) { readingsLeft_ = n; }
    bool stopped() const { return readingsLeft_ == 0; }

private:
    void reading() const {
        if (readingsLeft_ > 0 && --readingsLeft_ == 0) {
            base_.advance(180);
            ++continues_;
        }
    }
    mutable testkit::VirtualClock base_;
    mutable int readingsLeft_ = -1;
    mutable unsigned continues_ = 0;
};

}  // namespace

TEST(RunningClockTest, AStopBetweenAnyTwoReadingsIsLeftOut) {
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(testing::Message() << "stopped before reading " << n);
        const auto base = std::make_shared<StoppedBetweenReadings>();
        const RunningClock clock(base, nullptr, [base] { return base->continues(); });
        const double before = clock.continuousTime();
        base->stopAtReading(n);
        // Every time read, whichever readings the stop fell between, is the time it stood still at.
        for (int look = 0; look < 4; ++look) EXPECT_NEAR(clock.continuousTime(), before, 0.01) << "look " << look;
        ASSERT_TRUE(base->stopped());
        EXPECT_NEAR(clock.stoppedSeconds(), 180, 0.01);
    }
}

TEST(RunningClockTest, AContinueSentToAnyThreadIsTakenAtTheMainThreadsNextLook) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(continueTakenOnTheMainThread());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
}
