#pragma once

#include "platform/MainQueue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace lumivex {

// Runs blocks on the main queue or on the private serial background queue "com.zarvo.do", now or
// after a delay. Delayed work can be kept under an identifier to cancel it, replace it or run it
// early. Any thread may call every operation. An empty std::function is "no block": nothing runs
// in its place. Delays are seconds; zero or less still runs after the call has returned.
class ZarvoDo : public std::enable_shared_from_this<ZarvoDo> {
public:
    using Block = std::function<void()>;

    // Held by a std::shared_ptr (work in flight refers back to it weakly). An instance that goes
    // away cancels its pending cancellable work.
    explicit ZarvoDo(std::shared_ptr<MainQueue> queue);
    ~ZarvoDo();
    ZarvoDo(const ZarvoDo&) = delete;
    ZarvoDo& operator=(const ZarvoDo&) = delete;

    // The shared instance: made on first use over MainQueue::system() unless one was set.
    static std::shared_ptr<ZarvoDo> defaultDo();
    // The program sets it at launch over its main queue; tests set one over a ManualQueue and
    // reset it (nullptr) afterwards.
    static void setDefaultDo(std::shared_ptr<ZarvoDo> instance);

    const std::shared_ptr<MainQueue>& mainQueue() const { return queue_; }
    SerialQueue& backgroundQueue() const { return queue_->background(); }

    static void doInMain(Block block);
    static void doInBackground(Block block);
    static void doInBackground(Block background, Block thenInMain);
    // On the main thread: runs at once. Elsewhere: as doInMain.
    static void doSoonestInMain(Block block);
    // On the main thread: runs at once. Elsewhere: runs on the main thread while the caller waits.
    static void doImmediatelyInMain(Block block);

    static void after(double delay, Block doInBackground, Block thenInMain);
    static void afterDoInBackground(double delay, Block block);
    static void afterDoInMain(double delay, Block block);

    // Cancellable: a new scheduling under an identifier replaces the pending one. Both blocks
    // empty: only the cancellation happens. A null identifier (QString()) gives plain,
    // uncancellable work.
    static void after(double delay, const QString& withCancelationIdentifier, Block doInBackground, Block thenInMain);
    static void afterDoInBackground(double delay, const QString& withCancelationIdentifier, Block block);
    static void afterDoInMain(double delay, const QString& withCancelationIdentifier, Block block);

    // Forgets the pending work under the identifier; if it has not started it never runs.
    static void cancel(const QString& identifier);
    // Runs the pending work under the identifier at once (its background block on the calling
    // thread), and forgets it so its deadline passes without effect.
    static void doNow(const QString& identifier);
    // doNow for every pending identifier that starts with the prefix (case counts); empty: all.
    static void doAllNowWithPrefix(const QString& prefix);

    // Identifiers of the work that is pending right now.
    QStringList pendingIdentifiers() const;

private:
    struct WorkItem;

    void submitMain(Block block);
    void submitBackground(Block background, Block thenInMain);
    void schedule(double delay, Block background, Block thenInMain);
    void scheduleCancelable(double delay, const QString& identifier, Block background, Block thenInMain);
    void cancelItem(const QString& identifier);
    void runNow(const QString& identifier);
    void runAllWithPrefix(const QString& prefix);
    static void perform(const std::weak_ptr<ZarvoDo>& owner, const std::shared_ptr<WorkItem>& item);
    void removeIfCurrent(const std::shared_ptr<WorkItem>& item);

    const std::shared_ptr<MainQueue> queue_;
    // Shared by every thread that schedules, cancels or finishes work: only touched under the lock,
    // and no block ever runs while it is held.
    mutable std::mutex mutex_;
    QHash<QString, std::shared_ptr<WorkItem>> workItems_;
    quint64 nextSequence_ = 0;
};

}  // namespace lumivex
