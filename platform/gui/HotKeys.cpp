#include "platform/gui/HotKeys.h"

#include "platform/Log.h"

#include <QGuiApplication>

namespace lumivex {

std::shared_ptr<HotKeys> HotKeys::create() {
    const QString reason =
        QGuiApplication::platformName() == QStringLiteral("xcb")
            ? QStringLiteral("Global keyboard shortcuts are not available in this version; they work while a "
                             "Lumivex window is in front.")
            : QStringLiteral("Global keyboard shortcuts need an X11 session; they work while a Lumivex window is "
                             "in front.");
    log::line(QStringLiteral("Hot keys: %1").arg(reason));
    return std::make_shared<NoHotKeys>(reason);
}

}  // namespace lumivex
