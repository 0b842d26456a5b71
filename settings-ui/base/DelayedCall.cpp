#include "settings-ui/base/DelayedCall.h"

namespace lumivex {

void DelayedCall::schedule(double delay, Work work) {
    auto pending = std::make_shared<Work>(std::move(work));
    pending_ = pending;
    std::weak_ptr<Work> weak = pending;
    // The block holds the work weakly: a later schedule, a cancel or a flush leaves it nothing.
    queue_->asyncAfter(delay, [this, weak] {
        const auto work = weak.lock();
        if (!work || work != pending_) return;
        pending_.reset();
        (*work)();
    });
}

void DelayedCall::cancel() { pending_.reset(); }

void DelayedCall::flush() {
    const auto work = std::move(pending_);
    pending_.reset();
    if (work) (*work)();
}

void PendingSaves::request(const void* owner, int kind, double delay, Work work) {
    // Saves that have run leave nothing behind (panes come and go all the time).
    std::erase_if(calls_, [](const auto& entry) { return !entry.second->isPending(); });
    auto& call = calls_[{owner, kind}];
    if (!call) call = std::make_unique<DelayedCall>(queue_);
    call->schedule(delay, std::move(work));
}

void PendingSaves::cancel(const void* owner, int kind) {
    const auto it = calls_.find({owner, kind});
    if (it != calls_.end()) it->second->cancel();
}

bool PendingSaves::isPending(const void* owner, int kind) const {
    const auto it = calls_.find({owner, kind});
    return it != calls_.end() && it->second->isPending();
}

std::size_t PendingSaves::pendingCount() const {
    std::size_t count = 0;
    for (const auto& [key, call] : calls_) count += call->isPending() ? 1 : 0;
    return count;
}

void PendingSaves::flush() {
    for (auto& [key, call] : calls_) call->flush();
}

}  // namespace lumivex
