#pragma once

#include "breakhelper/HelperServices.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "themes/ThemeContentController.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QScreen;

namespace lumivex {

// What the break windows, control panels and flashes need besides the helper's clocks: the
// screens, the pointer, the panels' saved positions, a random hue and the theme pages.
struct WindowServices {
    HelperServices helper;
    std::shared_ptr<Screens> screens;
    // The pointer in global coordinates; polled, so tests script it.
    std::function<QPoint()> pointer;
    std::shared_ptr<UserDefaults> defaults;
    // Uniform in [0, 1).
    std::function<double()> randomHue;
    ThemeContentControllerFactory themes;
    // False where no compositor blends windows: window opacity then means nothing, so fades jump
    // (a window shows when its alpha rises above 0 and goes at 0) and only their timing remains.
    bool animatesOpacity = true;
    // Control panels in an opaque window cut to the card's shape also where a compositor would
    // blend a translucent one: under fluxbox, which frames no window of 32-bit depth once the
    // screen changed size (a monitor plugged in or out). Always so without a compositor.
    bool opaquePanels = false;
    // Break windows asked to be full screen again when the window manager takes that off: fluxbox
    // does after a change of the monitors, and then keeps them clear of its toolbar, a strip of
    // their monitor uncovered. Not elsewhere: asked so, xfwm4 puts them on its first monitor.
    bool keepFullScreen = false;
    std::function<bool()> reduceMotion;

    // The program's own: Qt screens, QCursor, the standard defaults, the system random source, and
    // opacity as the display server allows it.
    static WindowServices system(HelperServices helper);
};

// A connected screen with what a window needs of it.
struct ConnectedScreen {
    ScreenDescription description;
    QScreen* screen = nullptr;  // none when the description has no Qt screen behind it
    QRect frame;
    QRect visibleFrame;
};

// The screens of `screens` in their order, each matched with its Qt screen.
QList<ConnectedScreen> connectedScreens(const Screens& screens);

}  // namespace lumivex
