#pragma once

#include "platform/MainQueue.h"
#include "platform/HandOver.h"
#include "platform/WorkerQueue.h"

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace lumivex {

// The main queue on the Qt event loop of the application's thread (the thread that made the
// QCoreApplication, or the one that made this queue when there is none yet), with a WorkerQueue
// as its background queue. Blocks still waiting when the queue is destroyed are dropped; the
// queue may be destroyed on any thread (its last owner can be a block on the worker).
class QtMainQueue final : public MainQueue {
public:
    explicit QtMainQueue(QString backgroundLabel = QStringLiteral("com.zarvo.do"));
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    QString label() const override { return QStringLiteral("main"); }
    void async(Work work) override;
    void asyncAfter(double delaySeconds, Work work) override;
    bool isCurrent() const override;
    void sync(Work work) override;
    SerialQueue& background() override;

private:
    // Cleared when the queue goes; every block checks it before it runs.
    struct Guard {
        std::atomic<bool> alive{true};
    };
    static Work guarded(const std::shared_ptr<Guard>& guard, Work work);
    // On the main thread.
    static void startTimer(QObject* context, const std::shared_ptr<Guard>& guard, const HandOver& handOver,
                           QDeadlineTimer deadline, Work work);

    const QString backgroundLabel_;
    const std::shared_ptr<Guard> guard_;
    // Every block comes to the main thread through it, from this thread or another.
    const HandOver handOver_;
    QObject* context_;  // owned; lives on the main thread
    std::once_flag backgroundOnce_;
    std::unique_ptr<WorkerQueue> background_;
};

}  // namespace lumivex
