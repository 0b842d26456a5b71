#pragma once

#include "platform/gui/HotKeys.h"

#include <QHash>

namespace lumivex {

// The program's global hot keys, which give up their combinations while a shortcut field records:
// a combination held by another break (a key grab on the display server) would otherwise start
// that break instead of reaching the field. The grabs are taken again when the field is done.
class StandAsideHotKeys final : public HotKeys {
public:
    explicit StandAsideHotKeys(std::shared_ptr<HotKeys> inner);

    bool isAvailable() const override { return inner_->isAvailable(); }
    QString unavailableReason() const override { return inner_->unavailableReason(); }
    bool isRegistered(const QKeySequence& keys) const override;
    bool registerHotKey(const QKeySequence& keys, Action action) override;
    void unregisterHotKey(const QKeySequence& keys) override;

    // Nested: each field that starts recording stands them aside once and gives them back once.
    void standAside(bool aside);
    bool isStandingAside() const { return asideCount_ > 0; }

private:
    std::shared_ptr<HotKeys> inner_;
    // Every combination the program holds, with whether the desktop granted it.
    struct Held {
        Action action;
        bool granted = false;
    };
    QHash<QKeySequence, Held> held_;
    int asideCount_ = 0;
};

}  // namespace lumivex
