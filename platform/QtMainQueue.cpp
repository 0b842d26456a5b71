#include "platform/QtMainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace lumivex {
namespace {

// QTimer counts in int milliseconds; longer waits are made of steps of at most a day.
constexpr qint64 maximumStepMs = 24LL * 3600 * 1000;

// Timers and the thread check hang on this; blocks come through the queue's hand-over.
class TimerContext final : public QObject {};

}  // namespace

QtMainQueue::QtMainQueue(QString backgroundLabel)
    : backgroundLabel_(std::move(backgroundLabel)),
      guard_(std::make_shared<Guard>()),
      handOver_(HandOver::to(std::weak_ptr<const void>(guard_))),
      context_(new TimerContext) {
    if (auto* app = QCoreApplication::instance(); app && context_->thread() != app->thread()) {
        context_->moveToThread(app->thread());
    }
}

QtMainQueue::~QtMainQueue() {
    guard_->alive = false;
    background_.reset();
    // Only the main thread may delete its own objects; from elsewhere the main loop does it, and
    // whatever is still queued there finds the guard cleared and does nothing.
    if (QThread::currentThread() == context_->thread()) {
        delete context_;
    } else {
        context_->deleteLater();
    }
}

Work QtMainQueue::guarded(const std::shared_ptr<Guard>& guard, Work work) {
    return [guard, work = std::move(work)] {
        if (guard->alive) work();
    };
}

void QtMainQueue::async(Work work) {
    if (!work) return;
    handOver_.post(guarded(guard_, std::move(work)));
}

void QtMainQueue::asyncAfter(double delaySeconds, Work work) {
    if (!work || (std::isinf(delaySeconds) && delaySeconds > 0)) return;  // never due
    if (!(delaySeconds > 0)) {  // zero, negative or NaN: as soon as possible
        async(std::move(work));
        return;
    }
    // The deadline is taken now, so a hop from another thread does not lengthen the wait.
    const double ns = std::min(delaySeconds * 1e9, 9.0e18);
    const QDeadlineTimer deadline(std::chrono::nanoseconds(static_cast<qint64>(ns)), Qt::PreciseTimer);
    if (isCurrent()) {
        startTimer(context_, guard_, handOver_, deadline, std::move(work));
        return;
    }
    handOver_.post([context = context_, guard = guard_, handOver = handOver_, deadline, work = std::move(work)] {
        if (guard->alive) startTimer(context, guard, handOver, deadline, work);
    });
}

void QtMainQueue::startTimer(QObject* context, const std::shared_ptr<Guard>& guard, const HandOver& handOver,
                             QDeadlineTimer deadline, Work work) {
    const qint64 remainingNs = deadline.remainingTimeNSecs();
    if (remainingNs <= 0) {
        // Due already: still after the current block, in order with other due blocks.
        handOver.post(guarded(guard, std::move(work)));
        return;
    }
    const qint64 ms = (remainingNs + 999'999) / 1'000'000;  // never early
    if (ms > maximumStepMs) {
        QTimer::singleShot(std::chrono::milliseconds(maximumStepMs), Qt::PreciseTimer, context,
                           [context, guard, handOver, deadline, work = std::move(work)] {
                               if (guard->alive) startTimer(context, guard, handOver, deadline, work);
                           });
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, context, guarded(guard, std::move(work)));
}

bool QtMainQueue::isCurrent() const { return QThread::currentThread() == context_->thread(); }

namespace {

// What a caller of sync() waits for: the block has run, or the main thread dropped it unrun.
// A mutex and a condition of our own rather than a blocking queued call, whose wake-up and
// clean-up the thread checker cannot see.
struct SyncDone {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void set() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

// Held by the posted call: when the main thread lets go of it without running it (the queue went
// away with the call still waiting), the caller is let go too.
struct ReleaseWhenDropped {
    explicit ReleaseWhenDropped(std::shared_ptr<SyncDone> done) : done(std::move(done)) {}
    ~ReleaseWhenDropped() { done->set(); }
    ReleaseWhenDropped(const ReleaseWhenDropped&) = delete;
    ReleaseWhenDropped& operator=(const ReleaseWhenDropped&) = delete;
    const std::shared_ptr<SyncDone> done;
};

}  // namespace

void QtMainQueue::sync(Work work) {
    if (!work) return;
    if (isCurrent()) {
        work();
        return;
    }
    const auto done = std::make_shared<SyncDone>();
    handOver_.post([guard = guard_, work = std::move(work), done, dropped = std::make_shared<ReleaseWhenDropped>(done)] {
        if (guard->alive) work();
        done->set();
    });
    done->wait();
}

SerialQueue& QtMainQueue::background() {
    std::call_once(backgroundOnce_, [this] { background_ = std::make_unique<WorkerQueue>(backgroundLabel_); });
    return *background_;
}

std::shared_ptr<MainQueue> MainQueue::system() {
    // Made once and kept for the life of the process: blocks and timers may still refer to it
    // while the program shuts down.
    static const std::shared_ptr<MainQueue> queue(new QtMainQueue(), [](MainQueue*) {});
    return queue;
}

}  // namespace lumivex
