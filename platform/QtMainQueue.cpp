#include "platform/QtMainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace lumivex {
namespace {

// QTimer counts in int milliseconds; longer waits are made of steps of at most a day.
constexpr qint64 maximumStepMs = 24LL * 3600 * 1000;

}  // namespace

QtMainQueue::QtMainQueue(QString backgroundLabel)
    : backgroundLabel_(std::move(backgroundLabel)), guard_(std::make_shared<Guard>()), context_(new QObject) {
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
    QMetaObject::invokeMethod(context_, guarded(guard_, std::move(work)), Qt::QueuedConnection);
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
        startTimer(context_, guard_, deadline, std::move(work));
        return;
    }
    QMetaObject::invokeMethod(
        context_,
        [context = context_, guard = guard_, deadline, work = std::move(work)] {
            if (guard->alive) startTimer(context, guard, deadline, work);
        },
        Qt::QueuedConnection);
}

void QtMainQueue::startTimer(QObject* context, const std::shared_ptr<Guard>& guard, QDeadlineTimer deadline, Work work) {
    const qint64 remainingNs = deadline.remainingTimeNSecs();
    if (remainingNs <= 0) {
        // Due already: still after the current block, in order with other due blocks.
        QMetaObject::invokeMethod(context, guarded(guard, std::move(work)), Qt::QueuedConnection);
        return;
    }
    const qint64 ms = (remainingNs + 999'999) / 1'000'000;  // never early
    if (ms > maximumStepMs) {
        QTimer::singleShot(std::chrono::milliseconds(maximumStepMs), Qt::PreciseTimer, context,
                           [context, guard, deadline, work = std::move(work)] {
                               if (guard->alive) startTimer(context, guard, deadline, work);
                           });
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, context, guarded(guard, std::move(work)));
}

bool QtMainQueue::isCurrent() const { return QThread::currentThread() == context_->thread(); }

void QtMainQueue::sync(Work work) {
    if (!work) return;
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context_, guarded(guard_, std::move(work)), Qt::BlockingQueuedConnection);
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
