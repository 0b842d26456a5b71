#pragma once
// Title colours, colour wells, menus popped up under a button, and radio groups.
//
// A radio group is formed by the buttons among the receiver's parent widget's direct children
// whose action (TargetAction.h) is the receiver's action, receiver included, in child order.
// A button without a parent belongs to no group. "On" is a checked (or partly checked) button.

#include "core/widgets/TargetAction.h"

#include <QAbstractButton>
#include <QColor>
#include <QMenu>

#include <functional>
#include <optional>

namespace lumivex {

// The application's button text colour when the title is empty; otherwise the colour set with
// zarvo_setTextColor, none when there is none.
std::optional<QColor> zarvo_textColor(const QAbstractButton* button);
// Sets the title colour, or with none goes back to the inherited colour.
void zarvo_setTextColor(QAbstractButton* button, const std::optional<QColor>& color);

// Shows the colour on a colour well (a button whose face is its colour) and on nothing else: its
// tool tip, and any dialog it parents, keep their own colours. An invalid colour gives the button
// back its usual face.
void zarvo_setColorWellColor(QAbstractButton* well, const QColor& color);

// Pops the menu up (without blocking) with its top-left corner under the button's bottom-left
// corner, moved right by the horizontal offset and down by the vertical one.
void zarvo_displayMenu(QAbstractButton* button, QMenu* menu);  // vertical offset 4
void zarvo_displayMenu(QAbstractButton* button, QMenu* menu, double withOffset);
void zarvo_displayMenu(QAbstractButton* button, QMenu* menu, double withHorizontalOffset, double verticalOffset);

using RadioBlock = std::function<void(QAbstractButton* radio, bool& stop)>;
using RadioTest = std::function<bool(QAbstractButton* radio, bool& stop)>;

void zarvo_enumerateRadiosUsingBlock(const QAbstractButton* button, const RadioBlock& block);
// The first radio the test answers true for; nullptr when none does before the walk is stopped.
QAbstractButton* zarvo_radioPassingTest(const QAbstractButton* button, const RadioTest& test);
void zarvo_selectRadioWithTag(const QAbstractButton* button, qint64 tag);
// The tag of the first radio that is not off; 0 when none is on.
qint64 zarvo_selectedRadioTag(const QAbstractButton* button);
void zarvo_setRadiosEnabled(const QAbstractButton* button, bool enabled);
// The receiver's own enabled flag (not its parents').
bool zarvo_radiosEnabled(const QAbstractButton* button);

}  // namespace lumivex
