/*
 * Describes Qt's screens and, on a Wayland desktop, renames them after the compositor's outputs.
 * screens() fetches the outputs through a locked cache, matches them by position, and calls
 * numberOccurrences() last, when the names are final. mainScreen() looks its answer up in that
 * same list.
 */
#include "platform/gui/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumivex {
namespace {

// False for a plain QCoreApplication and also with no application object, since qobject_cast
// passes null through.
bool haveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Only a program on a display server of a Wayland desktop asks the compositor (the offscreen
// platform of the tests never does).
bool onWaylandDesktop() {
    // "xcb" counts too because the program may run through XWayland; WAYLAND_DISPLAY then tells
    // that desktop from a plain X11 one.
    const QString platform = QGuiApplication::platformName();
    return (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) &&
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

QtScreens::QtScreens(std::function<QList<WaylandOutput>()> outputs) : outputs_(std::move(outputs)) {}

ScreenDescription QtScreens::describe(const QScreen& screen) {
    ScreenDescription description;
    description.name = screen.name();
    description.manufacturer = screen.manufacturer();
    description.model = screen.model();
    description.serialNumber = screen.serialNumber();
    description.geometry = screen.geometry();
    return description;
}

void QtScreens::nameAfterOutputs(QList<ScreenDescription>& screens, const QList<WaylandOutput>& outputs) {
    QList<bool> screenTaken(screens.size(), false), outputTaken(outputs.size(), false);
    const auto take = [&](qsizetype s, qsizetype o) {
        ScreenDescription& screen = screens[s];
        screen.name = outputs[o].name;
        screen.manufacturer = outputs[o].manufacturer;
        screen.model = outputs[o].model;
        // Neither side of XWayland reports one; a Wayland client's Qt may.
        screen.serialNumber.clear();
        screenTaken[s] = outputTaken[o] = true;
    };
    // An output is used once: two mirrored screens at (0,0) take the first and the second output
    // at (0,0) in turn.
    for (qsizetype s = 0; s < screens.size(); ++s)
        for (qsizetype o = 0; o < outputs.size(); ++o)
            if (!outputTaken[o] && outputs[o].position == screens[s].geometry.topLeft()) {
                take(s, o);
                break;
            }
    // With screens at (0,0) and (1280,0) and outputs at (0,0) and (1920,0), the corners match one
    // pair and the leftovers are joined here. Two left on either side stay unmatched.
    if (screenTaken.count(false) == 1 && outputTaken.count(false) == 1) take(screenTaken.indexOf(false), outputTaken.indexOf(false));
}

QList<WaylandOutput> QtScreens::outputsFor(const QList<ScreenDescription>& screens) const {
    std::lock_guard lock(cacheLock_);
    // The cache starts with an empty key, which would equal an empty screen list; the second test
    // keeps that from passing as an answer already fetched.
    if (screens != cachedFor_ || cachedFor_.isEmpty()) {
        cachedOutputs_ = outputs_ ? outputs_() : waylandOutputs();
        cachedFor_ = screens;
    }
    return cachedOutputs_;
}

QList<ScreenDescription> QtScreens::screens() const {
    QList<ScreenDescription> result;
    if (!haveGuiApplication()) return result;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen) result.append(describe(*screen));
    // The cache key is the list as Qt described it, taken before the renaming; a renamed list
    // would not match on the next call.
    if (outputs_ || onWaylandDesktop()) nameAfterOutputs(result, outputsFor(result));
    numberOccurrences(result);
    return result;
}

std::optional<ScreenDescription> QtScreens::mainScreen() const {
    if (!haveGuiApplication()) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    // Taken from the list so that its occurrence and its name are the same as there.
    const QList<QScreen*> all = QGuiApplication::screens();
    const QList<ScreenDescription> described = screens();
    const qsizetype index = all.indexOf(primary);
    if (index >= 0 && index < described.size()) return described.at(index);
    // Reached when the primary screen has no place in the list; it then keeps Qt's own name.
    return describe(*primary);
}

}  // namespace lumivex
