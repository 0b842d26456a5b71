#pragma once
// Springs and struts for widgets placed by hand (no layout): when a parent changes size, each
// child with a mask moves or stretches by the parts marked flexible, the change shared evenly
// among them. Qt places widgets from the top-left, so a mask of 0 (the value of a widget that was
// never given one) leaves the widget exactly where it is, the right and bottom margins taking the
// change. Children of a parent that has a layout are left to the layout.
//
// The bits keep the values the older panes stored: left margin 1, width 2, right margin 4,
// bottom margin 8, height 16, top margin 32.

#include <QWidget>

namespace lumivex {

enum AutoresizingBit : quint32 {
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleBottomMargin = 8,
    FlexibleHeight = 16,
    FlexibleTopMargin = 32,
};
inline constexpr quint32 horizontalAutoresizingBits = FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin;
inline constexpr quint32 verticalAutoresizingBits = FlexibleBottomMargin | FlexibleHeight | FlexibleTopMargin;

quint32 autoresizingMask(const QWidget* widget);
// From now on the widget follows its parent's size changes by the mask.
void setAutoresizingMask(QWidget* widget, quint32 mask);

// Applies the masks of the parent's children for the size change since the parent's size was
// last seen, then does the same below them. Parents that are visible do this by themselves on
// every resize; a caller that resizes a hidden window calls it. Repeating it changes nothing.
void resizeSubviews(QWidget* parent);

}  // namespace lumivex
