/*
 * Holds one Xlib connection for the object's life and asks the server afresh at each call; without
 * a connection every answer is false.
 */
#include "platform/desktop/DpmsScreenState.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace lumivex {
namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

DpmsScreenState::DpmsScreenState(const QByteArray& displayName) {
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) return;
    display_ = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
}

DpmsScreenState::~DpmsScreenState() {
    if (display_) XCloseDisplay(asDisplay(display_));
}

bool DpmsScreenState::isAvailable() const {
    if (!display_) return false;
    int eventBase = 0, errorBase = 0;
    // The server must know the extension and its display must be able to use it; the two are
    // separate questions.
    return DPMSQueryExtension(asDisplay(display_), &eventBase, &errorBase) && DPMSCapable(asDisplay(display_));
}

bool DpmsScreenState::screensAreOff() const {
    if (!isAvailable()) return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(asDisplay(display_), &level, &enabled)) return false;
    // The level counts only while power management is enabled: standby with enabled false still
    // answers false.
    return enabled && level != DPMSModeOn;
}

}  // namespace lumivex
