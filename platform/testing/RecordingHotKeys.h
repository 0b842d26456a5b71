/*
 * Keeps actions in a hash under the text of their key sequence, so that a test can register, list
 * and fire them without a real keyboard grab. The text makes two equal sequences built separately
 * find the same action.
 */
#pragma once

#include "platform/gui/HotKeys.h"

#include <QHash>

namespace lumivex::testkit {

// Hot keys that only remember what is registered; a test presses one with trigger().
class RecordingHotKeys final : public HotKeys {
public:
    bool isAvailable() const override { return true; }
    bool isRegistered(const QKeySequence& keys) const override { return actions_.contains(keys.toString()); }
    bool registerHotKey(const QKeySequence& keys, Action action) override {
        // Registering the same keys again replaces the earlier action.
        actions_.insert(keys.toString(), std::move(action));
        return true;
    }
    void unregisterHotKey(const QKeySequence& keys) override { actions_.remove(keys.toString()); }

    QStringList registered() const {
        QStringList keys = actions_.keys();
        // A hash has no fixed order; sorting lets tests compare the list.
        keys.sort();
        return keys;
    }
    bool trigger(const QKeySequence& keys) const {
        const auto it = actions_.find(keys.toString());
        if (it == actions_.end()) return false;
        it.value()();
        return true;
    }

private:
    QHash<QString, Action> actions_;
};

}  // namespace lumivex::testkit
