#pragma once
// Window helpers: committing edits, fading, and resizing a window so one of its views gets a size.
// A window is a top-level QWidget; its geometry is its content rectangle (the frame is the window
// manager's).

#include "platform/Clock.h"

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QVariant>
#include <QWidget>

namespace lumivex {

// Gives the view the keyboard focus; when it cannot take it (or no view is given), the focus
// leaves whatever widget has it, so a field being edited finishes its edit.
void zarvo_forceEndEditingForView(QWidget* window, QWidget* view);

// Window opacity of the percent clamped to 0..100, painted at once.
void zarvo_fadeTo(QWidget* window, double percent);

// Fades in (to opaque) or out (to transparent) over the interval, blocking the calling thread:
// the opacity follows the elapsed time pass by pass, and after each pass the target's method
// `selector` is called (with the object when it takes a QVariant) when both are given. Elapsed
// time is read from the clock's uptime.
void zarvo_fadeIn(QWidget* window, bool fadeIn, double forInterval, const Clock& clock);
void zarvo_fadeIn(QWidget* window, bool fadeIn, double forInterval, QObject* target, const QByteArray& selector,
                  const QVariant& withObject, const Clock& clock);

// Resizes the window by what the view lacks of the size, keeping the window's top edge; with
// centring it also moves left by half the change of width. The window's children follow by their
// autoresizing masks. Nothing happens without a view.
void zarvo_setFrameSoView(QWidget* window, QWidget* view, QSizeF hasSize, bool centerHorizontalPostion);

// Where a window frame of the size goes so it starts at the wanted point yet lies inside the area:
// pushed back from the right and bottom edges, then from the left and top ones (so a frame larger
// than the area keeps its title bar on the screen).
QPoint zarvo_topLeftInsideArea(QPoint wanted, QSize frameSize, const QRect& area);

// Sheets, dialogs and popups that place themselves stay on the screen of the window they belong to.
// Centres the window (a top-level widget, shown or not) on the parent's window, inside the
// available area of that window's screen. Without a parent it stays where it is.
void zarvo_centerOnParentScreen(QWidget* window, const QWidget* parent);
// Moves the window's frame to the point (global coordinates), kept inside the available area of
// the screen of the anchor's window (or of the point when there is no anchor).
void zarvo_moveOnScreen(QWidget* window, QPoint topLeft, const QWidget* anchor);

}  // namespace lumivex
