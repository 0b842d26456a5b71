#pragma once

#include "platform/Date.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumivex {

class BreakBridge;
class Scheduler;

// What a break row shows: icon, name, shortcut, next and last times and status. Computing the
// status records some statuses into the break's run state. Main thread only.
class SidebarPresentation {
public:
    // Further away than this (either way) a date counts as none.
    static constexpr double farDateLimit = 315360000.0;
    static inline const QString statusHelp = QStringLiteral(
        "This is the status of the break. If a break didn't occur when you expected it, this should indicate the "
        "reason.");

    // "icon", "iconHelp", "title", "shortcut", "manualBreak" (an invalid value when not manual),
    // "next", "last", "status".
    static QVariantMap breakRowValues(const std::shared_ptr<BreakBridge>& breakItem, Scheduler& scheduler, Date now);
    // Records in the break's state the status its row would show ("disabled", "paused", "waiting
    // for natural break" ...), which the tray's tool tip reads too, without making the row's texts:
    // what a hidden sidebar still does.
    static void recordStatus(const std::shared_ptr<BreakBridge>& breakItem, Date now);
    static QString nextDueText(const std::shared_ptr<BreakBridge>& breakItem, bool relative, Date now);
    // The start shortcut as Linux desktops write it ("Ctrl+Alt+K"); empty without one.
    static QString shortcutText(const std::shared_ptr<BreakBridge>& breakItem);
};

}  // namespace lumivex
