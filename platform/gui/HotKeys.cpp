/*
 * Chooses X11 key grabs when they can be set up, otherwise an object that refuses each
 * registration; never returns null.
 */
#include "platform/gui/HotKeys.h"

#include "platform/Log.h"
#include "platform/gui/X11HotKeys.h"

#include <QGuiApplication>

namespace lumivex {

std::shared_ptr<HotKeys> HotKeys::create() {
    if (auto x11 = X11HotKeys::create()) {
        log::line(QStringLiteral("Hot keys: X11 key grabs"));
        return x11;
    }
    // One text serves both the log and unavailableReason().
    const QString reason = QStringLiteral("Global keyboard shortcuts need an X11 session; here they work while a "
                                          "Lumivex window is in front.");
    log::line(QStringLiteral("Hot keys: %1").arg(reason));
    return std::make_shared<NoHotKeys>(reason);
}

}  // namespace lumivex
