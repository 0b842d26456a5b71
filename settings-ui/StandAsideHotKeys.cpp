/*
 * Keeps a table of the wanted combinations in front of another HotKeys, so that its grabs can be
 * dropped and taken again without the callers registering anew.
 */
#include "settings-ui/StandAsideHotKeys.h"

namespace lumivex {

StandAsideHotKeys::StandAsideHotKeys(std::shared_ptr<HotKeys> inner) : inner_(std::move(inner)) {}

bool StandAsideHotKeys::isRegistered(const QKeySequence& keys) const {
    const auto it = held_.constFind(keys);
    return it != held_.cend() && it->granted;
}

bool StandAsideHotKeys::registerHotKey(const QKeySequence& keys, Action action) {
    Held& held = held_[keys];
    held.action = std::move(action);
    // While standing aside it is only noted; it is grabbed when the field is done.
    if (isStandingAside()) {
        held.granted = inner_->isAvailable();
        return held.granted;
    }
    held.granted = inner_->registerHotKey(keys, held.action);
    return held.granted;
}

void StandAsideHotKeys::unregisterHotKey(const QKeySequence& keys) {
    const auto it = held_.find(keys);
    if (it == held_.end()) return;
    // While aside, the inner object has already given this grab up, so there is only the entry to
    // drop.
    if (!isStandingAside() && it->granted) inner_->unregisterHotKey(keys);
    held_.erase(it);
}

void StandAsideHotKeys::standAside(bool aside) {
    const bool was = isStandingAside();
    asideCount_ = std::max(0, asideCount_ + (aside ? 1 : -1));
    // Work is done only when the count leaves or reaches zero: for two overlapping fields it runs
    // 1, 2, 1, 0, with the grabs dropped at the first step and retaken at the last.
    if (was == isStandingAside()) return;
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (isStandingAside()) {
            if (it->granted) inner_->unregisterHotKey(it.key());
        } else {
            it->granted = inner_->registerHotKey(it.key(), it->action);
        }
    }
}

}  // namespace lumivex
