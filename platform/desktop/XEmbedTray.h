#pragma once

namespace lumivex {

// Whether an XEmbed system tray is on the X screen the program runs on (the screen's system-tray
// selection has an owner). False off X11. Asked of the X server: two short round trips.
bool xembedTrayPresent();

}  // namespace lumivex
