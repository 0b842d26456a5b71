/*
 * Runs blocks on the main thread or in the background, at once or after a delay, and lets delayed
 * work be cancelled or run early by its identifier. The static calls forward to a shared default
 * instance, which hands the blocks to its queue. Cancellable work is a WorkItem held both by the
 * instance's map and by the queued closure, and its atomic state decides who may run it. The
 * instance's mutex is released before a block runs, so blocks may schedule or cancel work
 * themselves.
 */
#include "core/ZarvoDo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace lumivex {
namespace {

std::mutex defaultMutex;
std::shared_ptr<ZarvoDo> defaultInstance;

// The wait before a deadline: whole nanoseconds, truncated toward zero. A delay too long for the
// nanosecond count never comes; NaN and negatives are due at once.
double deadlineDelay(double delay) {
    // Written as a negation because comparisons with NaN are false: "delay <= 0" would let NaN
    // through.
    if (!(delay > 0)) return 0;
    const double ns = delay * 1e9;
    // The limit lies just below the largest signed 64-bit count, about 9.223e18. As a delay it is
    // 9.2e9 seconds, some 291 years.
    if (ns >= 9.2e18) return std::numeric_limits<double>::infinity();
    return std::trunc(ns) / 1e9;
}

}  // namespace

// A cancellable unit of work. It starts at most once: whichever comes first of its deadline,
// doNow or a cancellation decides, so it never runs twice and never after a cancel.
struct ZarvoDo::WorkItem {
    // Pending is the only state an item can leave; Started and Cancelled are final.
    enum State { Pending, Started, Cancelled };

    QString identifier;
    quint64 sequence = 0;
    Block background;
    Block main;
    std::weak_ptr<MainQueue> queue;
    std::atomic<int> state{Pending};

    bool start() {
        // A failed exchange writes the state it found into this variable, so each call needs a
        // fresh one. Of several threads only one can move the item out of Pending, and only that
        // one gets true.
        int expected = Pending;
        return state.compare_exchange_strong(expected, Started);
    }
    void cancel() {
        int expected = Pending;
        // This has no effect on an item that has started: a running block is not interrupted.
        state.compare_exchange_strong(expected, Cancelled);
    }
};

ZarvoDo::ZarvoDo(std::shared_ptr<MainQueue> queue) : queue_(std::move(queue)) {}

ZarvoDo::~ZarvoDo() {
    std::lock_guard lock(mutex_);
    // Closures already queued keep their items alive past this object. Cancelling makes start()
    // fail in them, so work still pending does not run later.
    for (const auto& item : std::as_const(workItems_)) item->cancel();
    workItems_.clear();
}

std::shared_ptr<ZarvoDo> ZarvoDo::defaultDo() {
    std::lock_guard lock(defaultMutex);
    // Created under the lock, so threads calling at the same moment get the same instance. After
    // setDefaultDo(nullptr) the next call makes a new one.
    if (!defaultInstance) defaultInstance = std::make_shared<ZarvoDo>(MainQueue::system());
    return defaultInstance;
}

void ZarvoDo::setDefaultDo(std::shared_ptr<ZarvoDo> instance) {
    std::shared_ptr<ZarvoDo> previous;
    {
        std::lock_guard lock(defaultMutex);
        // The old instance is moved out because destroying it also destroys its blocks, and what
        // they hold could call defaultDo() and need this same mutex.
        previous = std::exchange(defaultInstance, std::move(instance));
    }
    // `previous` goes here, outside the lock.
}

// ---- the class-level operations, on the shared instance ----

void ZarvoDo::doInMain(Block block) { defaultDo()->submitMain(std::move(block)); }

void ZarvoDo::doInBackground(Block block) { defaultDo()->submitBackground(std::move(block), nullptr); }

void ZarvoDo::doInBackground(Block background, Block thenInMain) {
    defaultDo()->submitBackground(std::move(background), std::move(thenInMain));
}

void ZarvoDo::doSoonestInMain(Block block) {
    if (!block) return;
    const auto instance = defaultDo();
    // On the main thread the block has finished when this returns. From another thread it is only
    // queued, and the caller does not wait.
    if (instance->queue_->isMainThread()) {
        block();
    } else {
        instance->submitMain(std::move(block));
    }
}

void ZarvoDo::doImmediatelyInMain(Block block) {
    if (!block) return;
    const auto instance = defaultDo();
    if (instance->queue_->isMainThread()) {
        // Already on the main thread, the block is called directly: waiting there for the main
        // thread would never end.
        block();
    } else {
        instance->queue_->sync(std::move(block));
    }
}

void ZarvoDo::after(double delay, Block doInBackground, Block thenInMain) {
    defaultDo()->schedule(delay, std::move(doInBackground), std::move(thenInMain));
}

void ZarvoDo::afterDoInBackground(double delay, Block block) { defaultDo()->schedule(delay, std::move(block), nullptr); }

void ZarvoDo::afterDoInMain(double delay, Block block) { defaultDo()->schedule(delay, nullptr, std::move(block)); }

void ZarvoDo::after(double delay, const QString& withCancelationIdentifier, Block doInBackground, Block thenInMain) {
    defaultDo()->scheduleCancelable(delay, withCancelationIdentifier, std::move(doInBackground), std::move(thenInMain));
}

void ZarvoDo::afterDoInBackground(double delay, const QString& withCancelationIdentifier, Block block) {
    defaultDo()->scheduleCancelable(delay, withCancelationIdentifier, std::move(block), nullptr);
}

void ZarvoDo::afterDoInMain(double delay, const QString& withCancelationIdentifier, Block block) {
    defaultDo()->scheduleCancelable(delay, withCancelationIdentifier, nullptr, std::move(block));
}

void ZarvoDo::cancel(const QString& identifier) { defaultDo()->cancelItem(identifier); }

void ZarvoDo::doNow(const QString& identifier) { defaultDo()->runNow(identifier); }

void ZarvoDo::doAllNowWithPrefix(const QString& prefix) { defaultDo()->runAllWithPrefix(prefix); }

// ---- the instance's work ----

void ZarvoDo::submitMain(Block block) {
    if (block) queue_->async(std::move(block));
}

void ZarvoDo::submitBackground(Block background, Block thenInMain) {
    if (!background) {
        submitMain(std::move(thenInMain));
        return;
    }
    std::weak_ptr<MainQueue> queue = queue_;
    queue_->background().async([queue, background = std::move(background), thenInMain = std::move(thenInMain)] {
        background();
        if (!thenInMain) return;
        // The queue is captured weakly, so if it is gone when the background block ends, the main
        // block is dropped.
        if (auto q = queue.lock()) q->async(thenInMain);
    });
}

void ZarvoDo::schedule(double delay, Block background, Block thenInMain) {
    // The delay applies to the first block only; a main block after a background one is queued as
    // soon as that one ends.
    const double wait = deadlineDelay(delay);
    if (background) {
        std::weak_ptr<MainQueue> queue = queue_;
        queue_->background().asyncAfter(wait, [queue, background = std::move(background), thenInMain = std::move(thenInMain)] {
            background();
            if (!thenInMain) return;
            if (auto q = queue.lock()) q->async(thenInMain);
        });
    } else if (thenInMain) {
        queue_->asyncAfter(wait, std::move(thenInMain));
    }
}

void ZarvoDo::scheduleCancelable(double delay, const QString& identifier, Block background, Block thenInMain) {
    // Only a null identifier makes the work uncancellable. An empty one that is not null is a key
    // like any other.
    if (identifier.isNull()) {
        schedule(delay, std::move(background), std::move(thenInMain));
        return;
    }
    const double wait = deadlineDelay(delay);
    const bool hasWork = background || thenInMain;
    auto item = std::make_shared<WorkItem>();
    item->identifier = identifier;
    item->background = std::move(background);
    item->main = std::move(thenInMain);
    item->queue = queue_;

    std::shared_ptr<WorkItem> replaced;
    {
        std::lock_guard lock(mutex_);
        // Removing the old entry and adding the new one happen under one lock, so other threads do
        // not see the gap between. The removal also happens without any block, so scheduling
        // nothing under an identifier cancels what was pending.
        replaced = workItems_.take(identifier);
        if (hasWork) {
            // Numbered under the lock, so the numbers follow the order of scheduling that the
            // sorts below rely on. Scheduling an identifier again moves it to the end.
            item->sequence = nextSequence_++;
            workItems_.insert(identifier, item);
        }
    }
    if (replaced) replaced->cancel();
    if (!hasWork) return;

    // Held weakly so that a long delay does not keep the instance alive. The instance must itself
    // be owned by a shared_ptr, or this stays empty and perform cannot remove the entry.
    std::weak_ptr<ZarvoDo> owner = weak_from_this();
    auto run = [owner, item] { perform(owner, item); };
    if (item->background) {
        queue_->background().asyncAfter(wait, std::move(run));
    } else {
        queue_->asyncAfter(wait, std::move(run));
    }
}

void ZarvoDo::perform(const std::weak_ptr<ZarvoDo>& owner, const std::shared_ptr<WorkItem>& item) {
    if (!item->start()) return;  // cancelled, or already run by doNow
    if (item->background) {
        item->background();
        if (item->main) {
            if (auto queue = item->queue.lock()) {
                // The entry stays until the main block has run, so a deadline's work is still
                // listed in between. A cancel no longer stops that block, because the state is
                // already Started.
                queue->async([owner, item] {
                    item->main();
                    if (auto self = owner.lock()) self->removeIfCurrent(item);
                });
            }
            return;
        }
    } else if (item->main) {
        item->main();
    }
    if (auto self = owner.lock()) self->removeIfCurrent(item);
}

void ZarvoDo::removeIfCurrent(const std::shared_ptr<WorkItem>& item) {
    // Only this item's own entry: when the identifier has been scheduled again meanwhile (also
    // from inside the block), the newer work must stay cancellable.
    std::lock_guard lock(mutex_);
    const auto it = workItems_.constFind(item->identifier);
    if (it != workItems_.constEnd() && *it == item) workItems_.erase(it);
}

void ZarvoDo::cancelItem(const QString& identifier) {
    if (identifier.isNull()) return;
    std::shared_ptr<WorkItem> item;
    {
        std::lock_guard lock(mutex_);
        item = workItems_.take(identifier);
    }
    if (item) item->cancel();
}

void ZarvoDo::runNow(const QString& identifier) {
    if (identifier.isNull()) return;
    std::shared_ptr<WorkItem> item;
    {
        std::lock_guard lock(mutex_);
        // The entry is read and not taken, so the identifier stays listed while its block runs.
        item = workItems_.value(identifier);
    }
    if (!item) return;
    std::weak_ptr<ZarvoDo> owner = weak_from_this();
    if (!item->background && !queue_->isMainThread()) {
        // Main blocks run on the main thread only: from elsewhere, run it there and wait.
        queue_->sync([owner, item] { perform(owner, item); });
    } else {
        // A background block runs on the calling thread here, even when that is the main thread.
        // If the deadline has already started the item, this returns without waiting for it.
        perform(owner, item);
    }
    item->cancel();
    // With both blocks present, the main one may still be queued at this point. It runs all the
    // same, but its identifier leaves the map now.
    removeIfCurrent(item);
}

void ZarvoDo::runAllWithPrefix(const QString& prefix) {
    // The items are copied out because runNow takes the lock itself and the blocks may change the
    // map during the loop.
    std::vector<std::shared_ptr<WorkItem>> items;
    {
        std::lock_guard lock(mutex_);
        for (const auto& item : std::as_const(workItems_)) items.push_back(item);
    }
    // In the order they were scheduled.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
    for (const auto& item : items) {
        // Each run looks the identifier up again: work cancelled by an earlier block is skipped,
        // and work that block rescheduled runs in its newer form.
        if (prefix.isEmpty() || item->identifier.startsWith(prefix, Qt::CaseSensitive)) runNow(item->identifier);
    }
}

QStringList ZarvoDo::pendingIdentifiers() const {
    std::vector<std::shared_ptr<WorkItem>> items;
    {
        std::lock_guard lock(mutex_);
        // This includes work that has started but whose entry has not been removed yet.
        for (const auto& item : std::as_const(workItems_)) items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
    QStringList ids;
    for (const auto& item : items) ids.append(item->identifier);
    return ids;
}

}  // namespace lumivex
