/*
 * Keeps main and background blocks in one ordered schedule and runs them on the test's thread when
 * runPending, advance or drain is called. Both queues feed submit; the run methods take entries
 * out with takeNext, move the clock where needed, and pass them to runEntry, which marks the side
 * being run so that isCurrent can answer. The mutex guards the schedule and the side flags but is
 * never held while a block runs, because blocks may submit more work or ask which queue they are
 * on.
 */
#include "platform/testing/ManualQueue.h"

#include <cmath>
#include <limits>

namespace lumivex::testkit {

class ManualQueue::Background final : public SerialQueue {
public:
    explicit Background(ManualQueue& owner) : owner_(owner) {}
    QString label() const override { return QStringLiteral("com.zarvo.do"); }
    void async(Work work) override { owner_.submit(Side::Background, 0, std::move(work)); }
    void asyncAfter(double delaySeconds, Work work) override {
        owner_.submit(Side::Background, delaySeconds, std::move(work));
    }
    bool isCurrent() const override {
        std::lock_guard lock(owner_.mutex_);
        return owner_.runningBackground_ && std::this_thread::get_id() == owner_.owner_;
    }

private:
    ManualQueue& owner_;
};

// The constructing thread becomes the owner, the one that isCurrent and sync treat as the main
// thread.
ManualQueue::ManualQueue(std::shared_ptr<VirtualClock> clock)
    : clock_(std::move(clock)), owner_(std::this_thread::get_id()), background_(std::make_unique<Background>(*this)) {}

ManualQueue::~ManualQueue() = default;

void ManualQueue::async(Work work) { submit(Side::Main, 0, std::move(work)); }

void ManualQueue::asyncAfter(double delaySeconds, Work work) { submit(Side::Main, delaySeconds, std::move(work)); }

void ManualQueue::submit(Side side, double delaySeconds, Work work) {
    // An infinite delay would never come due, yet drain, whose limit is infinity, would take it
    // and push the clock there.
    if (!work || (std::isinf(delaySeconds) && delaySeconds > 0)) return;
    const double delay = delaySeconds > 0 ? delaySeconds : 0;  // NaN and negatives: now
    const double due = clock_->uptime() + delay;
    std::lock_guard lock(mutex_);
    // The number settles ties: two blocks due at 5.0 run in the order they were submitted.
    schedule_.emplace(Key{due, nextNumber_++}, Entry{side, std::move(work)});
}

bool ManualQueue::isCurrent() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == owner_ && !runningBackground_ && !simulatingOther_;
}

void ManualQueue::sync(Work work) {
    if (!work) return;
    if (std::this_thread::get_id() == owner_) {
        // The main thread would pick it up while the caller waits: run it as main work now.
        bool wasBackground, wasOther;
        {
            std::lock_guard lock(mutex_);
            // Both flags are cleared so the block sees itself on the main queue, then put back for
            // the background block or simulated thread that called.
            wasBackground = std::exchange(runningBackground_, false);
            wasOther = std::exchange(simulatingOther_, false);
        }
        work();
        std::lock_guard lock(mutex_);
        runningBackground_ = wasBackground;
        simulatingOther_ = wasOther;
        return;
    }
    // A real other thread: wait until the test's thread has run it.
    auto done = std::make_shared<bool>(false);
    // This returns only once the owner thread runs the queue; an owner that joins the calling
    // thread first would wait forever.
    submit(Side::Main, 0, [this, done, work = std::move(work)] {
        work();
        std::lock_guard lock(mutex_);
        *done = true;
        ran_.notify_all();
    });
    std::unique_lock lock(mutex_);
    ran_.wait(lock, [&] { return *done; });
}

SerialQueue& ManualQueue::background() { return *background_; }

std::optional<std::pair<ManualQueue::Key, ManualQueue::Entry>> ManualQueue::takeNext(Side side, double limit) {
    std::lock_guard lock(mutex_);
    for (auto it = schedule_.begin(); it != schedule_.end(); ++it) {
        // The schedule is sorted by due time, so nothing after this entry can be due either.
        // Entries of the other side are passed over and keep their place.
        if (std::get<0>(it->first) > limit) break;
        if (side == Side::Both || it->second.side == side) {
            auto taken = std::make_pair(it->first, std::move(it->second));
            schedule_.erase(it);
            return taken;
        }
    }
    return std::nullopt;
}

void ManualQueue::runEntry(Entry& entry) {
    {
        std::lock_guard lock(mutex_);
        runningBackground_ = entry.side == Side::Background;
    }
    entry.work();
    // Dropping the block while the flag is still set lets destructors of its captures see the same
    // queue as the block did.
    entry.work = nullptr;
    std::lock_guard lock(mutex_);
    runningBackground_ = false;
}

int ManualQueue::runPending(Side side) {
    if (running_) return 0;  // a block asked to run the queue from inside: nothing to do there
    running_ = true;
    int count = 0;
    // The clock is read anew for each entry and zero-delay blocks count as due, so a block that
    // keeps resubmitting itself without delay keeps this loop going.
    while (auto next = takeNext(side, clock_->uptime())) {
        runEntry(next->second);
        ++count;
    }
    running_ = false;
    return count;
}

int ManualQueue::advance(double seconds) {
    if (running_) return 0;
    running_ = true;
    // The target is fixed at the start. From uptime 10, advance(3) runs a block due at 11; if that
    // one schedules another 1.5 seconds later, it runs at 12.5, and the clock ends at 13.
    const double target = clock_->uptime() + std::max(0.0, seconds);
    int count = 0;
    while (auto next = takeNext(Side::Both, target)) {
        const double due = std::get<0>(next->first);
        if (due > clock_->uptime()) clock_->advance(due - clock_->uptime());
        runEntry(next->second);
        ++count;
    }
    if (target > clock_->uptime()) clock_->advance(target - clock_->uptime());
    running_ = false;
    return count;
}

int ManualQueue::drain(int limit) {
    if (running_) return 0;
    running_ = true;
    int count = 0;
    while (count < limit) {
        auto next = takeNext(Side::Both, std::numeric_limits<double>::infinity());
        if (!next) break;
        const double due = std::get<0>(next->first);
        // An overdue entry runs at the present time, as the clock is never moved back. Unlike
        // advance, drain leaves the clock at the last block's time.
        if (due > clock_->uptime()) clock_->advance(due - clock_->uptime());
        runEntry(next->second);
        ++count;
    }
    running_ = false;
    return count;
}

std::size_t ManualQueue::pendingCount(Side side) const {
    std::lock_guard lock(mutex_);
    if (side == Side::Both) return schedule_.size();
    std::size_t n = 0;
    for (const auto& [key, entry] : schedule_) n += entry.side == side ? 1 : 0;
    return n;
}

std::optional<double> ManualQueue::nextDelay() const {
    std::lock_guard lock(mutex_);
    if (schedule_.empty()) return std::nullopt;
    return std::max(0.0, std::get<0>(schedule_.begin()->first) - clock_->uptime());
}

void ManualQueue::setSimulatingOtherThread(bool other) {
    std::lock_guard lock(mutex_);
    simulatingOther_ = other;
}

}  // namespace lumivex::testkit
