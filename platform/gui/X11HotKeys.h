#pragma once

#include "platform/gui/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

#include <memory>

struct _XDisplay;
struct xcb_connection_t;

namespace lumivex {

// Global hot keys of an X11 session: each combination is a passive key grab on the root window
// (also with Caps Lock and Num Lock on, which would otherwise hide it); its key presses reach the
// program whichever window is in front.
class X11HotKeys final : public HotKeys, public QAbstractNativeEventFilter {
public:
    // None unless the program runs on the X11 (xcb) platform.
    static std::shared_ptr<X11HotKeys> create();
    ~X11HotKeys() override;

    bool isAvailable() const override { return true; }
    bool isRegistered(const QKeySequence& keys) const override { return grabs_.contains(keys.toString()); }
    bool registerHotKey(const QKeySequence& keys, Action action) override;
    void unregisterHotKey(const QKeySequence& keys) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        Action action;
    };
    X11HotKeys(_XDisplay* display, xcb_connection_t* connection, quint32 root);
    // The X keycode and modifier mask of a combination; false for a key X has no code for.
    bool translate(const QKeySequence& keys, quint8* keycode, quint16* modifiers) const;
    void ungrab(const Grab& grab);

    _XDisplay* display_;
    xcb_connection_t* connection_;
    quint32 root_;
    QHash<QString, Grab> grabs_;
};

}  // namespace lumivex
