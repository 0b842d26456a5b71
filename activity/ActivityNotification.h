#pragma once

#include <QString>

namespace lumivex::ActivityNotification {

// The list of days changed: the listing of earlier days has finished. Main thread, no object.
inline QString loaded() { return QStringLiteral("ActivityLoadedNotification"); }
// Today gained an entry; the object is the entry just closed (std::shared_ptr<ActivityEntry>).
inline QString added() { return QStringLiteral("ActivityAddedNotification"); }

}  // namespace lumivex::ActivityNotification
