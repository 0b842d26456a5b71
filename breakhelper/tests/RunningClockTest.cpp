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

}  // namespace

TEST(RunningClockTest, AContinueSentToAnyThreadIsTakenAtTheMainThreadsNextLook) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(continueTakenOnTheMainThread());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
}
