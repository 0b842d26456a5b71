#pragma once

#include "platform/MainQueue.h"

#include <memory>

namespace lumivex {

// A serial queue with one worker thread of its own, named after the queue's label (the kernel
// keeps the first 15 bytes). The thread starts with the first block. Destroying the queue drops
// the blocks that have not started and waits for the running one.
class WorkerQueue final : public SerialQueue {
public:
    explicit WorkerQueue(QString label);
    ~WorkerQueue() override;
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    QString label() const override { return label_; }
    void async(Work work) override;
    void asyncAfter(double delaySeconds, Work work) override;
    bool isCurrent() const override;

private:
    struct State;
    const QString label_;
    std::shared_ptr<State> state_;
};

}  // namespace lumivex
