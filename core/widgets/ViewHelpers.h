#pragma once
// View helpers: dark appearance, full-size children, autoresizing masks set around a position and
// restored, view magnification and opacity.
//
// Coordinates are Qt's: y grows downwards and a widget's top edge is its y. Magnification belongs
// to QGraphicsView, the widget whose content can be scaled. A child widget's opacity is a
// QGraphicsOpacityEffect, a window's its window opacity.

#include "core/widgets/Autoresizing.h"

#include <QGraphicsView>
#include <QList>
#include <QSizeF>
#include <QWidget>

namespace lumivex {

// The widget's palette draws light text on a darker window.
bool zarvo_isDark(const QWidget* view);

// Adds the subview to the view (reparenting it) and makes it fill the view.
void zarvo_addFullyConstrainedSubview(QWidget* view, QWidget* subview);
// Makes the subview fill the view: cell (0, 0) of the view's grid layout, without margins (the
// layout is made when the view has none). A view with a layout of another kind just gets the
// subview added to it. The subview's autoresizing mask is cleared.
void zarvo_addFullSizeConstraintsForSubview(QWidget* view, QWidget* subview);

// Masks for growing a window vertically while the view keeps its place: the view and each of its
// ancestors up to the window become flexible in height; every other child met on the way keeps
// its distance to the top when it starts above the position, and to the bottom otherwise.
// Answers the previous masks, in the order they were changed.
QList<quint32> zarvo_adjustAutoresizeMasks(QWidget* view);
// `stickPositionToTop` is accepted for the callers' sake; the masks come out the same either way.
QList<quint32> zarvo_adjustAutoresizingAroundPosition(QWidget* view, double position, bool stickPositionToTop);
// Gives the same widgets, in the same order, the masks saved by the adjustment.
void zarvo_restoreAutoresizeMasks(QWidget* view, const QList<quint32>& masks);

// The size of one scene unit in view pixels, inverted: 0.5 x 0.5 for a view magnified twofold.
QSizeF zarvo_scale(const QGraphicsView* view);
// Back to a magnification of 1 (translation and rotation stay).
void zarvo_resetScaling(QGraphicsView* view);
// Magnification by the size; a size that is not positive and finite changes nothing.
void zarvo_setScale(QGraphicsView* view, QSizeF size);
// The horizontal magnification in percent: 200 after zarvo_setScalePercent(view, 200).
double zarvo_scalePercent(const QGraphicsView* view);
void zarvo_setScalePercent(QGraphicsView* view, double percent);

// The opacity as last set (a running animation already counts as done), 1 when never set.
double viewAlpha(const QWidget* view);
// Animated changes take animationDuration seconds; a zero duration is at once.
void setViewAlpha(QWidget* view, double alpha, double animationDuration = 0.0);
inline constexpr double defaultAnimationDuration = 0.25;

bool zarvo_alphaOpaque(const QWidget* view);
void zarvo_setAlphaOpaque(QWidget* view, bool opaque);
void zarvo_setAlphaOpaque(QWidget* view, bool opaque, bool animated);

}  // namespace lumivex
