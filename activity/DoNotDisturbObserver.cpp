#include "activity/DoNotDisturbObserver.h"

namespace lumivex {

std::shared_ptr<DoNotDisturbObserver> DoNotDisturbObserver::observer(std::shared_ptr<DoNotDisturbSource> source,
                                                                      Block block) {
    std::shared_ptr<DoNotDisturbObserver> made(new DoNotDisturbObserver(std::move(source)));
    made->observerBlock_ = std::move(block);
    made->updateDND();
    // The handler keeps the observer alive for as long as the source reports changes.
    // A change carries the new state, so nothing is read back from the desktop.
    made->source_->setChangeHandler([made](bool on) {
        if (made->observerBlock_) made->observerBlock_(on);
    });
    return made;
}

void DoNotDisturbObserver::updateDND() {
    // A source that cannot be read reports off.
    const bool on = source_->isAvailable() && source_->isOn();
    if (observerBlock_) observerBlock_(on);
}

}  // namespace lumivex
