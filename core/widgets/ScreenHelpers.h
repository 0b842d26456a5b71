#pragma once
// Screen identifiers and product names. A screen's identifier is the display number the program
// uses everywhere for it (Screens::displayNumber, from its connector name), so it stays the same
// across runs; its product name is the model the monitor reports (QScreen::model, from its EDID).

#include <QScreen>
#include <QString>

namespace lumivex {

quint32 zarvo_displayID(const QScreen* screen);
// Null when the monitor reports no model.
QString zarvo_screenName(const QScreen* screen);
// The product name of the connected screen with that identifier; null when there is none.
QString zarvo_screenNameForDisplayID(quint32 displayID);

}  // namespace lumivex
