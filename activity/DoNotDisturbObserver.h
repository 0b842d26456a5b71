#pragma once

#include "platform/DoNotDisturbSource.h"

#include <functional>
#include <memory>

namespace lumivex {

// Reports the desktop's do-not-disturb state to a block: once at creation, then on every change
// notification (even one that repeats the state). The source's change handler holds the observer,
// so it lives as long as the source even when the creator drops it.
class DoNotDisturbObserver {
public:
    using Block = std::function<void(bool on)>;

    // The block has been called with the current state when this returns.
    static std::shared_ptr<DoNotDisturbObserver> observer(std::shared_ptr<DoNotDisturbSource> source, Block block);

    void setObserverBlock(Block block) { observerBlock_ = std::move(block); }
    // Reads the source's state and hands it to the block.
    void updateDND();

private:
    explicit DoNotDisturbObserver(std::shared_ptr<DoNotDisturbSource> source) : source_(std::move(source)) {}

    std::shared_ptr<DoNotDisturbSource> source_;
    Block observerBlock_;
};

}  // namespace lumivex
