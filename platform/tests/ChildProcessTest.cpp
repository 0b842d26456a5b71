// Programs a test starts beside itself, from a process that already runs threads.
#include "platform/testing/ChildProcess.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

namespace lumivex::testkit {
namespace {

// A thread that waits until the case lets it go: the process has more than one thread meanwhile.
class WaitingThread {
public:
    WaitingThread() : thread_([future = release_.get_future()]() mutable { future.wait(); }) {}
    ~WaitingThread() {
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<void> release_;
    std::thread thread_;
};

TEST(ChildProcess, RunsItsProgramBesideOtherThreadsWhichMayStartMoreAfterIt) {
    WaitingThread waiting;
    qputenv("LUMIVEX_CHILD_TEST", "handed down");
    ChildProcess child(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("echo \"$LUMIVEX_CHILD_TEST\"; echo \"$0\"; exit 3"),
                        QStringLiteral("second line")});
    qunsetenv("LUMIVEX_CHILD_TEST");
    ASSERT_TRUE(child.started()) << child.failure().toStdString();
    EXPECT_EQ(child.readLine(10000), QByteArray("handed down"));
    EXPECT_EQ(child.readLine(10000), QByteArray("second line"));
    EXPECT_EQ(child.readLine(1000), QByteArray()) << "nothing more";
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitCode(), 3);
    // The race checker takes a child that ran code in this process's memory before it executed its
    // program for a fork of this process, and ends the process at its next thread.
    std::thread later([] {});
    later.join();
}

TEST(ChildProcess, StopEndsAProgramEvenOneLeftStopped) {
    ChildProcess child(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.started()) << child.failure().toStdString();
    EXPECT_TRUE(child.running());
    ASSERT_EQ(::kill(child.processId(), SIGSTOP), 0);
    child.stop();
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.exitCode(), -1) << "ended by a signal";
}

TEST(ChildProcess, RunGivesTheExitCodeAndAllItWroteOrMinusOne) {
    QByteArray output;
    EXPECT_EQ(ChildProcess::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf 'a\\nb'; exit 4")},
                                &output),
              4);
    EXPECT_EQ(output, QByteArray("a\nb"));
    // One that does not end within the time is stopped, and counts as no answer.
    EXPECT_EQ(ChildProcess::run(QStringLiteral("sleep"), {QStringLiteral("60")}, &output, 200), -1);

    ChildProcess missing(QStringLiteral("lumivex-no-such-program"), {});
    EXPECT_FALSE(missing.started());
    EXPECT_EQ(missing.failure(), QStringLiteral("lumivex-no-such-program is not installed"));
    EXPECT_EQ(ChildProcess::run(QStringLiteral("lumivex-no-such-program"), {}), -1);
}

}  // namespace
}  // namespace lumivex::testkit
