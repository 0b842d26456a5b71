#include "platform/WorkerQueue.h"

#include <QByteArray>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <tuple>

namespace lumivex {

using SteadyClock = std::chrono::steady_clock;  // CLOCK_MONOTONIC: stops while the machine sleeps

struct WorkerQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    // (due time, submission number) keeps equal deadlines in submission order.
    std::map<std::tuple<SteadyClock::time_point, std::uint64_t>, Work> pending;
    std::uint64_t nextNumber = 0;
    bool stopping = false;
    bool started = false;
    std::thread thread;
    std::thread::id threadId;

    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (pending.empty()) {
                wake.wait(lock);
                continue;
            }
            auto first = pending.begin();
            const auto due = std::get<0>(first->first);
            if (due > SteadyClock::now()) {
                wake.wait_until(lock, due);
                continue;
            }
            Work work = std::move(first->second);
            pending.erase(first);
            lock.unlock();
            if (work) work();
            work = nullptr;  // release what the block captured before taking the lock again
            lock.lock();
        }
    }
};

WorkerQueue::WorkerQueue(QString label) : label_(std::move(label)), state_(std::make_shared<State>()) {}

WorkerQueue::~WorkerQueue() {
    std::thread thread;
    decltype(state_->pending) dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->pending);
        thread = std::move(state_->thread);
    }
    // What the dropped blocks hold is released outside the lock: it may reach back into a queue.
    dropped.clear();
    state_->wake.notify_all();
    if (!thread.joinable()) return;
    // The last owner may let go inside one of the queue's own blocks: the thread then ends by
    // itself after that block, holding the state alive through its own reference.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

void WorkerQueue::async(Work work) { asyncAfter(0, std::move(work)); }

void WorkerQueue::asyncAfter(double delaySeconds, Work work) {
    if (!work || (std::isinf(delaySeconds) && delaySeconds > 0)) return;  // never due
    auto due = SteadyClock::now();
    if (delaySeconds > 0) {
        // Far deadlines are capped at a century: that is "never" for a running process and keeps
        // the arithmetic inside the clock's range.
        const double capped = std::min(delaySeconds, 100.0 * 365 * 86400);
        due += std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(capped));
    }
    // A local reference: once the block is queued it may run and drop the last owner of this queue
    // before the wake-up below.
    const std::shared_ptr<State> state = state_;
    bool notify = false;
    {
        std::lock_guard lock(state->mutex);
        if (state->stopping) return;
        if (!state->started) {
            state->started = true;
            const QByteArray name = label_.toUtf8().left(15);
            state->thread = std::thread([state, name] {
                ::pthread_setname_np(::pthread_self(), name.constData());
                state->run();
            });
            state->threadId = state->thread.get_id();
        }
        const bool wasFirst = state->pending.empty() || due < std::get<0>(state->pending.begin()->first);
        state->pending.emplace(std::make_tuple(due, state->nextNumber++), std::move(work));
        notify = wasFirst;
    }
    if (notify) state->wake.notify_all();
}

bool WorkerQueue::isCurrent() const {
    std::lock_guard lock(state_->mutex);
    return state_->started && state_->threadId == std::this_thread::get_id();
}

}  // namespace lumivex
