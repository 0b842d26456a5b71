#pragma once

#include "platform/MainQueue.h"

#include <map>
#include <memory>
#include <utility>

namespace lumivex {

// One delayed call on the main queue: scheduling again replaces the pending one, so a burst of
// requests runs the work once, `delay` seconds after the last.
class DelayedCall {
public:
    explicit DelayedCall(std::shared_ptr<MainQueue> queue) : queue_(std::move(queue)) {}
    ~DelayedCall() { cancel(); }
    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;

    void schedule(double delay, Work work);
    void cancel();
    bool isPending() const { return pending_ != nullptr; }
    // Runs the pending work now, if any.
    void flush();

private:
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<Work> pending_;
};

// Saves waiting for their delay, one per requester and kind: the window's close and the quit
// write them at once, so the last second of edits is never lost.
class PendingSaves {
public:
    explicit PendingSaves(std::shared_ptr<MainQueue> queue) : queue_(std::move(queue)) {}

    void request(const void* owner, int kind, double delay, Work work);
    void cancel(const void* owner, int kind);
    bool isPending(const void* owner, int kind) const;
    std::size_t pendingCount() const;
    void flush();

private:
    std::shared_ptr<MainQueue> queue_;
    std::map<std::pair<const void*, int>, std::unique_ptr<DelayedCall>> calls_;
};

}  // namespace lumivex
