#pragma once

#include <QList>
#include <QRectF>

#include <optional>

namespace lumivex {

// One window on screen, in global coordinates with the origin at the top left.
struct WindowInfo {
    qint64 processIdentifier = 0;
    QRectF bounds;
    // The stacking layer; windows that float above normal ones (panels, docks) have a high layer.
    std::optional<int> layer;
};

// The windows that are on screen now, desktop elements excluded.
class WindowList {
public:
    virtual ~WindowList() = default;
    // None when the display server gives no list.
    virtual std::optional<QList<WindowInfo>> onScreenWindows() const = 0;
};

}  // namespace lumivex
