#pragma once

#include "platform/WindowList.h"
#include "platform/desktop/EwmhConnection.h"

namespace lumivex {

// The mapped client windows the window manager lists, bottom to top, with their process and
// rectangle. Desktop windows and hidden (minimized) ones are left out; docks and panels get a high
// layer so they never count as an application's window.
class EwmhWindowList final : public WindowList {
public:
    static constexpr int panelLayer = 100;

    explicit EwmhWindowList(const QByteArray& displayName = QByteArray());
    std::optional<QList<WindowInfo>> onScreenWindows() const override;

private:
    mutable EwmhConnection x_;
};

}  // namespace lumivex
