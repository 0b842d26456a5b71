#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QSocketNotifier;
class QWindow;

namespace lumivex {

// Commands to sway, or to i3, which speaks the same IPC, over the socket named by SWAYSOCK (or
// I3SOCK, or for i3 on its root window). sway puts a full-screen XWayland window on the output it
// has focused and i3 floating windows in the middle of the focused output, whatever the window's
// place: only a command moves it to its own output.
class SwayIpc {
public:
    static bool isAvailable();
    // Whether it is i3 that answers (sway's programs have SWAYSOCK).
    static bool isI3();
    // Runs one command line (commands separated by commas), waiting briefly for the answer; true
    // when sway said every one succeeded.
    static bool run(const QByteArray& command);
    // Whether this program's windows are native Wayland windows (Qt's wayland platform, as when
    // sway runs without XWayland): they have no X11 id to be named by.
    static bool nativeWayland();
    // The criteria naming `window` in sway's commands ("[...] " with its trailing space): an X11
    // window (XWayland's, or i3's) by its id; a native Wayland window by this program's process
    // and the window's title, which must then be unique among the program's windows.
    static QString criteria(const QWindow& window);
    // The X windows (of XWayland) among `windows` that sway keeps on a workspace no output shows;
    // none when sway cannot be asked.
    static QList<quint32> windowsOnHiddenWorkspaces(const QList<quint32>& windows);
};

// Calls `changed` (from the event loop) whenever sway shows another workspace on an output, as
// the user's Super+N does. Does nothing without sway.
class SwayWorkspaceWatch {
public:
    explicit SwayWorkspaceWatch(std::function<void()> changed);
    ~SwayWorkspaceWatch();
    SwayWorkspaceWatch(const SwayWorkspaceWatch&) = delete;
    SwayWorkspaceWatch& operator=(const SwayWorkspaceWatch&) = delete;

private:
    void readEvents();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray buffer_;
    std::function<void()> changed_;
};

}  // namespace lumivex
