#pragma once

#include "platform/WindowList.h"

#include <QList>
#include <QRectF>

namespace lumivex::FullscreenDetection {

// Whether the application with that process covers some screen with its windows: the union of
// its windows that start at a screen's left edge and span its width reaches from near the top
// (room for a panel) to the bottom. Windows in a layer above 30, and empty ones, do not count.
bool isFullscreen(qint64 processIdentifier, const QList<WindowInfo>& windows, const QList<QRectF>& screens);

}  // namespace lumivex::FullscreenDetection
