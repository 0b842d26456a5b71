/*
 * Asks the X server whether a window owns the tray selection of the current screen, without
 * keeping any state between calls.
 */
#include "platform/desktop/XEmbedTray.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace lumivex {

bool xembedTrayPresent() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // The X screen of the display the program runs on: ":0.1" names screen 1, ":0" screen 0.
    const QByteArray display = qgetenv("DISPLAY");
    // The dot is searched for after the last colon, so one in a host name is not taken for a
    // screen: "my.host:0" gives screen 0.
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon + 1);
    const int screen = colon >= 0 && dot > colon ? display.mid(dot + 1).toInt() : 0;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    // The 1 means "only if it exists": an atom nobody has created proves there is no tray.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool present = owner && owner->owner != XCB_WINDOW_NONE;
    // The caller owns xcb replies; free() accepts the null of a failed request.
    free(owner);
    return present;
}

}  // namespace lumivex
