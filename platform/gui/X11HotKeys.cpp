/*
 * Turns key combinations into passive key grabs on the X root window and runs the stored action
 * when a grabbed key is pressed. Registration translates the Qt keys to a keycode and modifier
 * mask, grabs them once per lock-key state and records them in `grabs_`. Presses come back through
 * Qt's native event filter, which compares them with those records. Everything goes over Qt's own
 * X connection, so no second event loop is needed.
 */
#include "platform/gui/X11HotKeys.h"

#include "platform/Log.h"
#include "platform/gui/ShortcutKeys.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace lumivex {

namespace {

// Lock keys that must not hide a hot key: Caps Lock and Num Lock (Mod2 on every usual layout).
const quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Letters give the lower-case keysym, as Shift travels in the modifier mask: Key_C becomes XK_a +
// 2, XK_c. They must be tested before the printable range, which contains them too.
KeySym keysymFor(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    // Both numberings run without a gap, so Key_F5 is XK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
    // Printable Latin-1 keys share their codes with their keysyms.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return KeySym(key);
    switch (key) {
    case Qt::Key_Return: return XK_Return;
    // Qt's Key_Enter is the one on the keypad.
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    default: return NoSymbol;
    }
}

}  // namespace

std::shared_ptr<X11HotKeys> X11HotKeys::create() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !x11->connection()) return nullptr;
    Display* display = x11->display();
    // The constructor is private, so std::make_shared cannot be used.
    std::shared_ptr<X11HotKeys> hotKeys(
        new X11HotKeys(display, x11->connection(), quint32(DefaultRootWindow(display))));
    qGuiApp->installNativeEventFilter(hotKeys.get());
    return hotKeys;
}

X11HotKeys::X11HotKeys(_XDisplay* display, xcb_connection_t* connection, quint32 root)
    : display_(display), connection_(connection), root_(root) {}

// The filter goes first, so that no event reaches an object being torn down.
X11HotKeys::~X11HotKeys() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    for (const Grab& grab : std::as_const(grabs_)) ungrab(grab);
    xcb_flush(connection_);
}

// A grab holds one key, so a sequence such as "Ctrl+K, Ctrl+C" is refused. Ctrl+Alt+L gives the
// keycode of XK_l and the mask 4 | 8 = 12.
bool X11HotKeys::translate(const QKeySequence& keys, quint8* keycode, quint16* modifiers) const {
    if (keys.count() != 1) return false;
    const QKeyCombination combination = keys[0];
    const KeySym keysym = keysymFor(combination.key());
    if (keysym == NoSymbol) return false;
    *keycode = quint8(XKeysymToKeycode(display_, keysym));
    // Zero means that no key of the current keyboard mapping produces the keysym.
    if (*keycode == 0) return false;
    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    *modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier) *modifiers |= XCB_MOD_MASK_SHIFT;
    if (qtModifiers & Qt::ControlModifier) *modifiers |= XCB_MOD_MASK_CONTROL;
    // By the usual modifier mapping, Alt is Mod1 and Super, Qt's Meta, is Mod4.
    if (qtModifiers & Qt::AltModifier) *modifiers |= XCB_MOD_MASK_1;
    if (qtModifiers & Qt::MetaModifier) *modifiers |= XCB_MOD_MASK_4;
    return true;
}

bool X11HotKeys::registerHotKey(const QKeySequence& keys, Action action) {
    // Replaces an earlier registration of the same keys. It is gone even when a check below then
    // fails.
    unregisterHotKey(keys);
    // A bare key grabbed on the root window is taken from every program: Escape or Backspace
    // would no longer reach any of them.
    if (keys.count() == 1 && !isUsableGlobalShortcut(keys[0])) {
        log::line(QStringLiteral("Hot key %1 is not taken: it needs Ctrl, Alt or Super").arg(keys.toString()));
        return false;
    }
    Grab grab;
    if (!translate(keys, &grab.keycode, &grab.modifiers)) {
        log::line(QStringLiteral("Hot key %1 has no X11 key").arg(keys.toString()));
        return false;
    }
    bool refused = false;
    // X matches a grab's modifiers exactly, so each lock state needs its own: mask 12 is grabbed
    // as 12, 14, 28 and 30.
    for (const quint16 lock : lockVariants) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 1, root_, grab.modifiers | lock, grab.keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict, so a refusal is known here instead of arriving later as
        // an event.
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // One refused variant fails the whole combination. The granted ones are given back; ungrabbing
    // a refused one has no effect.
    if (refused) {
        // Another program holds the combination.
        ungrab(grab);
        xcb_flush(connection_);
        log::line(QStringLiteral("Hot key %1 is taken by another program").arg(keys.toString()));
        return false;
    }
    grab.action = std::move(action);
    // The text form is the key by which `unregisterHotKey` and `isRegistered` find the grab.
    grabs_.insert(keys.toString(), std::move(grab));
    return true;
}

// Only queues the requests; the callers flush.
void X11HotKeys::ungrab(const Grab& grab) {
    for (const quint16 lock : lockVariants) xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers | lock);
}

void X11HotKeys::unregisterHotKey(const QKeySequence& keys) {
    const auto it = grabs_.find(keys.toString());
    if (it == grabs_.end()) return;
    ungrab(it.value());
    // Without the flush the request could sit in xcb's buffer and the key stay grabbed.
    xcb_flush(connection_);
    grabs_.erase(it);
}

// Returns true only for a press that matches a grab, which keeps Qt from handling it as well.
bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only flags events sent by a client; the type is in the lower seven.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Drops lock keys, pointer buttons and other modifiers, leaving what `translate` can produce:
    // Ctrl+Alt+L with Num Lock on arrives as 28 and becomes 12.
    const quint16 modifiers = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) &
                              (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (const Grab& grab : std::as_const(grabs_)) {
        if (grab.keycode != press->detail || grab.modifiers != modifiers) continue;
        // A copy: the action may change the registrations.
        const Action action = grab.action;
        if (action) action();
        // Leaves at once, as the action may have removed `grab` and invalidated the iteration.
        return true;
    }
    return false;
}

}  // namespace lumivex
