#pragma once
// Finds what a settings window shows cut off at its right edge: the widgets that reach past the
// edge of what they are seen through, and the scroll areas that scroll sideways. Used by the
// layout tests offscreen and on the real display.

#include "core/widgets/tests/Faces.h"
#include "platform/testing/Printers.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace lumivex::testkit {

// How far the widget reaches past the right edge of what it is seen through: the viewport of the
// scroll area it sits in, else the window.
inline int pastRightEdge(QWidget* widget, QWidget* window) {
    if (widget->isWindow() || !widget->isVisibleTo(window) || widget->width() <= 0) return 0;
    QWidget* frame = window;
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up) {
            frame = up;
            break;
        }
    return widget->mapTo(frame, QPoint(widget->width(), 0)).x() - frame->width();
}

// Everything shown in the window (or pane) that reaches past the right edge of what it is seen
// through, and every scroll area that shows a horizontal scroll bar; `scrolling` is a view whose
// content scrolls sideways by design (a chart), left out with all it holds.
inline QStringList cutOff(QWidget* window, const QString& where, const QWidget* scrolling = nullptr) {
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(window)) continue;
        if (scrolling && (widget == scrolling || scrolling->isAncestorOf(widget))) continue;
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && area->horizontalScrollBar()->isVisible())
            found << where + QStringLiteral(": a horizontal scroll bar in ") + describeControl(area);
        const int past = pastRightEdge(widget, window);
        if (past <= 0) continue;
        // Named where it starts: the innermost widgets past the edge, not every box around them.
        bool inner = false;
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            inner = inner || pastRightEdge(child, window) > 0;
        if (!inner) found << QStringLiteral("%1: %2 reaches %3 px past the right edge").arg(where, describeControl(widget)).arg(past);
    }
    return found;
}

}  // namespace lumivex::testkit
