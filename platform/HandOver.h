#pragma once

#include "platform/MainQueue.h"

#include <memory>

class QObject;

namespace lumivex {

// The one way work done on another thread hands its result to the main thread (the application's).
//
// A hand-over is made on the main thread for an owner there: a QObject, or an object whose life a
// shared pointer tracks. It is copied into the worker, whose post() queues a block; the block runs on
// the main thread, in the order each thread posted, while the owner lives, and is dropped unrun
// (destroyed there) once the owner is gone. A block the main thread posts itself keeps its place
// among the other events the main thread posts, whatever the workers have left waiting. A worker shares nothing of Qt's with the main thread: the blocks go
// through a queue under a standard mutex, and an eventfd wakes the main loop. So the thread checker
// sees every hand-over for what it is.
class HandOver {
public:
    // For no owner: what it is given is dropped.
    HandOver() = default;

    // On the main thread (it ties the owner's life to a child object of its own). The owner's life
    // ends when it is destroyed.
    static HandOver to(QObject* owner);
    // On any thread. The owner's life ends when the last shared pointer to it lets go.
    static HandOver to(std::weak_ptr<const void> owner);

    // On any thread. For work that only the program's end makes pointless.
    static HandOver toProgram();

    // On any thread, any number of times.
    void post(Work work) const;

    // Whether the owner still lives; meaningful only on the main thread.
    bool ownerLives() const { return !owner_.expired(); }

private:
    explicit HandOver(std::weak_ptr<const void> owner) : owner_(std::move(owner)) {}
    std::weak_ptr<const void> owner_;
};

}  // namespace lumivex
