#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

using Work = std::function<void()>;

// A serial queue: its blocks run one at a time, in the order they were submitted (delayed blocks
// in the order of their deadlines, ties in submission order).
//
// Delays are seconds on the uptime clock (it stops while the machine sleeps, like the deadlines
// of the original dispatch queues). A delay of zero, a negative one or NaN means "as soon as the
// queue allows", still after the call has returned; an infinite delay never comes.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;

    virtual QString label() const = 0;
    // Runs the block later on this queue, never inside the call.
    virtual void async(Work work) = 0;
    virtual void asyncAfter(double delaySeconds, Work work) = 0;
    // Whether the calling thread is the one that runs this queue's blocks right now.
    virtual bool isCurrent() const = 0;
};

// The main queue (the thread that owns the UI, the managers and the scheduler) together with one
// private serial background queue. Code above platform/ gets one injected.
class MainQueue : public SerialQueue {
public:
    // Runs the block on the main thread and returns when it has run. Called on the main thread
    // it runs the block at once (it cannot wait on itself).
    virtual void sync(Work work) = 0;
    // The serial background queue labelled "com.zarvo.do": one worker thread, created on first use.
    virtual SerialQueue& background() = 0;

    bool isMainThread() const { return isCurrent(); }

    // The main queue of this process: the Qt event loop of the application's thread plus one
    // worker thread. Lives as long as the process.
    static std::shared_ptr<MainQueue> system();
};

}  // namespace lumivex
