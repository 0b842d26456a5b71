#pragma once

#include "breakhelper/HelperServices.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "platform/gui/WaylandOutputs.h"
#include "themes/ThemeContentController.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace lumivex {

// What the break windows, control panels and flashes need besides the helper's clocks: the
// screens, the pointer, the panels' saved positions, a random hue and the theme pages.
struct WindowServices {
    HelperServices helper;
    std::shared_ptr<Screens> screens;
    // The pointer in global coordinates; polled, so tests script it.
    std::function<QPoint()> pointer;
    // Which screen (its index among the connected ones) the pointer is on; none where that is not
    // known, and then the pointer's place tells. The screens of several X screens share their
    // coordinates: only the X server can say which one has the pointer.
    std::function<std::optional<qsizetype>()> pointerScreen;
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
    // Break windows asked to be full screen again when the window manager takes that off, as
    // fluxbox, xfwm4, marco, metacity and KWin do now and then after a change of the monitors,
    // and then keep them in the part of their monitor a desktop panel leaves, the panel drawn
    // over the break. Each is moved over its own monitor first: full screen goes to the monitor
    // a window is on when it asks. Not where full screen is the program's own doing (i3, sway).
    bool keepFullScreen = false;
    // A window manager that ignores every move of a full-screen window (fluxbox): one on another
    // monitor after a change is taken out of full screen, moved and made full screen again.
    bool fullScreenIgnoresMoves = false;
    // A window manager whose window switcher lists a dialog whatever its skip states say (openbox's
    // Alt+Tab): the control panels are typed splash screens there. Not elsewhere, where a window
    // of another type is no longer kept over the full-screen break window it belongs to (marco,
    // metacity) and a dialog is what keeps it there.
    bool switcherListsDialogs = false;
    std::function<bool()> reduceMotion;
    // A window manager that takes a request to raise or to activate a window for one to focus it,
    // and moves the pointer to a window it focuses on another monitor (i3): the windows ask it for
    // neither, and the keyboard goes to the panel of the monitor under the pointer, handed over by
    // the X server itself.
    bool focusUnderPointerOnly = false;

    // The program's own: Qt screens, QCursor, the standard defaults, the system random source, and
    // opacity as the display server allows it.
    static WindowServices system(HelperServices helper);

    // The compositor's outputs by `ask` (one query, within its bound), asked again up to five times
    // in all while a compositor is there and names none; asked once where there is none.
    static QList<WaylandOutput> namedOutputs(const std::function<QList<WaylandOutput>()>& ask, bool compositorThere);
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
