#pragma once

#include "platform/MainQueue.h"
#include "platform/testing/VirtualClock.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace lumivex::testkit {

// A main queue and background queue that run nothing until the test says so.
//
// Every block, main or background, waits in one schedule ordered by (due uptime, submission).
// runPending() runs what is due now; advance() moves the clock forward and runs each block at its
// own due time, so blocks scheduled by blocks land where they would in real time. Everything runs
// on the test's thread; while a background block runs, isMainThread() answers false and
// background().isCurrent() true.
class ManualQueue final : public MainQueue {
public:
    enum class Side { Main, Background, Both };

    explicit ManualQueue(std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>());
    ~ManualQueue() override;

    const std::shared_ptr<VirtualClock>& clock() const { return clock_; }

    // MainQueue
    QString label() const override { return QStringLiteral("main"); }
    void async(Work work) override;
    void asyncAfter(double delaySeconds, Work work) override;
    bool isCurrent() const override;
    // On the main thread (or inside a simulated other thread on the test's thread) the block runs
    // at once, as the main thread would; from a real other thread it waits until the test runs it.
    void sync(Work work) override;
    SerialQueue& background() override;

    // Runs the blocks that are due now (also those that become due while running). Returns how many ran.
    int runPending(Side side = Side::Both);
    // Moves the clock forward, running each block at its due time. Returns how many ran.
    int advance(double seconds);
    // Runs everything that will ever be due, moving time to each deadline; stops after `limit`
    // blocks (a repeating timer never ends). Returns how many ran.
    int drain(int limit = 10000);

    std::size_t pendingCount(Side side = Side::Both) const;
    // Seconds from now until the next block is due; none when nothing is scheduled.
    std::optional<double> nextDelay() const;

    // While set, calls from the test's thread behave as calls from another thread:
    // isMainThread() is false and sync() still runs the block at once.
    void setSimulatingOtherThread(bool other);

private:
    class Background;
    struct Entry {
        Side side;
        Work work;
    };
    using Key = std::tuple<double, std::uint64_t>;  // due uptime, submission number

    void submit(Side side, double delaySeconds, Work work);
    // Takes the first entry of the side that is due at or before `limit`.
    std::optional<std::pair<Key, Entry>> takeNext(Side side, double limit);
    void runEntry(Entry& entry);

    const std::shared_ptr<VirtualClock> clock_;
    const std::thread::id owner_;
    std::unique_ptr<Background> background_;
    mutable std::mutex mutex_;
    std::condition_variable ran_;
    std::map<Key, Entry> schedule_;
    std::uint64_t nextNumber_ = 0;
    bool runningBackground_ = false;
    bool simulatingOther_ = false;
    bool running_ = false;
};

}  // namespace lumivex::testkit
