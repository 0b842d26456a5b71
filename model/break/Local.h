#pragma once

#include "core/JsonReader.h"
#include "core/ShortcutInfo.h"
#include "model/break/Break.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace lumivex {

// The per-machine part of a break: the global shortcut that starts it at once. Main thread only.
//
// The shortcut object is shared: the getter hands out the stored object itself, and a change made
// to it in place reaches the break without a notification.
class Break::Local : public Observable {
public:
    // An empty start shortcut.
    Local();
    // A missing or null "startShortcut" gives an empty one; a malformed one throws DecodingError.
    explicit Local(const JsonReader& reader);

    // "startShortcut", always, an empty shortcut included.
    void encode(QJsonObject& object) const;
    // "Local: ShortcutInfo: is empty"
    QString description() const;

    // Reads "startShortcut" of the old format's "config" dictionary; observers hear of it even when
    // the dictionary has none.
    void importVersion2(const QJsonValue& config);

    // The latest change stamp of the part and of its shortcut (changed in place).
    quint64 contentStamp() const { return std::max(changeStamp(), latestChangeStamp(startShortcut_)); }

    const std::shared_ptr<ShortcutInfo>& startShortcut() const { return startShortcut_; }
    // Stores the given object; observers are told only when its key code or flags differ.
    void setStartShortcut(std::shared_ptr<ShortcutInfo> value);

private:
    std::shared_ptr<ShortcutInfo> startShortcut_;
};

}  // namespace lumivex
