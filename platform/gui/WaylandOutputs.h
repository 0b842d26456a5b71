#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

namespace lumivex {

// One output as the Wayland compositor names it.
struct WaylandOutput {
    QString name;          // the compositor's connector name ("DP-1", "Virtual-1")
    QString manufacturer;  // wl_output's make
    QString model;
    QPoint position;       // in the compositor's logical layout, as XWayland and Qt place screens
    QSize size;            // logical size
};

// The outputs of the compositor named by WAYLAND_DISPLAY, asked over a connection of our own; empty
// when there is no compositor or it names none. A client on XWayland sees only XWayland's own
// output names (XWAYLAND0, …), a Wayland client the compositor's: both programs take the names from
// here so a monitor is the same screen to each, whichever platform each runs on.
QList<WaylandOutput> waylandOutputs();

}  // namespace lumivex
