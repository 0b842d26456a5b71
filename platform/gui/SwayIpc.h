#pragma once

#include <QByteArray>

namespace lumivex {

// Commands to sway (and other compositors that speak its IPC) over the socket named by SWAYSOCK.
// sway puts a full-screen XWayland window on the output it has focused, whatever the window's
// place: only a command moves it to its own output.
class SwayIpc {
public:
    static bool isAvailable();
    // Runs one command line (commands separated by commas), waiting briefly for the answer; true
    // when sway said every one succeeded.
    static bool run(const QByteArray& command);
};

}  // namespace lumivex
