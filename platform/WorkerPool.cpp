#include "platform/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace lumivex::WorkerPool {
namespace {

// Threads kept waiting for work once their block is done; more come and go as needed.
constexpr int keptIdle = 4;

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> waiting;
    int idle = 0;

    void serve() {
        std::unique_lock lock(mutex);
        for (;;) {
            while (waiting.empty()) {
                if (idle >= keptIdle) return;
                ++idle;
                wake.wait(lock);
                --idle;
            }
            Work work = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            work();
            // What the block captured goes before the lock is taken again.
            work = nullptr;
            lock.lock();
        }
    }
};

Pool& pool() {
    // Never destroyed: a thread may still wait inside a block while the program exits.
    static Pool* const made = new Pool;
    return *made;
}

}  // namespace

void run(Work work) {
    if (!work) return;
    Pool& shared = pool();
    bool start = false;
    {
        const std::lock_guard lock(shared.mutex);
        shared.waiting.push_back(std::move(work));
        // Each waiting block has an idle thread of its own, or a new one.
        start = std::ssize(shared.waiting) > shared.idle;
    }
    if (start) {
        std::thread([&shared] {
            ::pthread_setname_np(::pthread_self(), "lumivex worker");
            shared.serve();
        }).detach();
    } else {
        shared.wake.notify_one();
    }
}

}  // namespace lumivex::WorkerPool
