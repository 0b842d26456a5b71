/*
 * Turns a Qt screen into its display number, and a display number back into a product name; the
 * way back recomputes the number of the connected screens until one matches, so both directions
 * use the same rule.
 */
#include "core/widgets/ScreenHelpers.h"

#include "platform/Screens.h"

#include <QGuiApplication>

namespace lumivex {

quint32 zarvo_displayID(const QScreen* screen) {
    if (!screen) return 0;
    ScreenDescription description;
    description.name = screen->name();
    // Screens sharing a connector name are told apart by their place among them.
    for (const QScreen* other : QGuiApplication::screens()) {
        if (other == screen) break;
        // For the third of three screens sharing a name, this runs twice.
        if (other->name() == description.name) ++description.occurrence;
    }
    return quint32(Screens::displayNumber(description));
}

QString zarvo_screenName(const QScreen* screen) {
    if (!screen) return QString();
    const QString model = screen->model().trimmed();
    return model.isEmpty() ? QString() : model;
}

QString zarvo_screenNameForDisplayID(quint32 displayID) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (zarvo_displayID(screen) == displayID) return zarvo_screenName(screen);
    }
    return QString();
}

}  // namespace lumivex
