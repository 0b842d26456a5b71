#include "ShellFixture.h"

#include "model/break/BreakStatsHook.h"
#include "model/break/Info.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace lumivex::testkit {
namespace {

class AppInfoTest : public ShellFixture {};

TEST_F(AppInfoTest, ProductStatsCountTheBreaksThenListThemAndTheSettings) {
    makeDelegate();
    const QString settingsStats = settingsDocument->statsText();
    EXPECT_EQ(delegate->productSpecificStats(), "0-" + settingsStats);
    BreakStatsHook::install([](const Break& b) { return "n " + b.info()->name() + QString::fromUtf8("\xc3\xa9"); });
    scheduler->add("Normal");
    scheduler->add("Micro");
    const QString text = delegate->productSpecificStats();
    BreakStatsHook::install({});
    EXPECT_TRUE(text.startsWith("2-nNormale-nMicroe-")) << text.toStdString();
    const QStringList fields = text.split('-');
    EXPECT_EQ(fields.first(), "2");
    EXPECT_TRUE(text.endsWith("-" + settingsStats));
    EXPECT_FALSE(text.contains(' '));
}

TEST_F(AppInfoTest, ProductStatsAreComputedOnTheMainThread) {
    makeDelegate();
    scheduler->add("Normal");
    QString fromWorker;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fromWorker = delegate->productSpecificStats();
        done = true;
    });
    // The worker waits for the main queue; run it until the worker is done.
    while (!done) {
        queue->runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(fromWorker.startsWith("1-"));
}

}  // namespace
}  // namespace lumivex::testkit
