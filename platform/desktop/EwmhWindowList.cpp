/*
 * Reads the window manager's stacking list and asks the server about each window in turn, keeping
 * the list's order. Windows can vanish between these requests, so a failed answer skips the window
 * or falls back to a default instead of ending the pass.
 */
#include "platform/desktop/EwmhWindowList.h"

namespace lumivex {

EwmhWindowList::EwmhWindowList(const QByteArray& displayName) : x_(displayName) {}

std::optional<QList<WindowInfo>> EwmhWindowList::onScreenWindows() const {
    if (!x_.isConnected()) return std::nullopt;
    const auto clients = x_.property32(x_.root(), "_NET_CLIENT_LIST_STACKING");
    // None means that the list cannot be told, which differs from an empty list of windows.
    if (!clients) return std::nullopt;
    const quint32 hidden = x_.atom("_NET_WM_STATE_HIDDEN");
    const quint32 desktop = x_.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const quint32 dock = x_.atom("_NET_WM_WINDOW_TYPE_DOCK");
    QList<WindowInfo> windows;
    for (const quint32 window : *clients) {
        if (!x_.isViewable(window)) continue;
        const auto states = x_.property32(window, "_NET_WM_STATE").value_or(QList<quint32>());
        if (states.contains(hidden)) continue;
        const auto types = x_.property32(window, "_NET_WM_WINDOW_TYPE").value_or(QList<quint32>());
        if (types.contains(desktop)) continue;
        const auto rect = x_.geometry(window);
        if (!rect) continue;
        WindowInfo info;
        const auto pid = x_.property32(window, "_NET_WM_PID");
        // Not every client sets its process number; 0 marks a window whose owner is unknown.
        info.processIdentifier = pid && !pid->isEmpty() ? pid->first() : 0;
        info.bounds = QRectF((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
        if (types.contains(dock)) info.layer = panelLayer;
        windows.append(info);
    }
    return windows;
}

}  // namespace lumivex
