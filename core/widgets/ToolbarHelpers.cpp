/*
 * Measures the toolbars docked at the top of a main window and finds a toolbar item by its
 * action's object name, reading the widgets' current state without changing it.
 */
#include "core/widgets/ToolbarHelpers.h"

#include <QAction>

namespace lumivex {

double zarvo_toolbarHeightForWindow(const QMainWindow* window) {
    QRect area;
    for (QToolBar* toolbar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (toolbar->isHidden() || window->toolBarArea(toolbar) != Qt::TopToolBarArea) continue;
        // Uniting the rectangles counts toolbars in one row once: two side by side, 30 high, give
        // 30, while two stacked rows of 30 give 60.
        area = area.united(toolbar->geometry());
    }
    return area.isValid() ? area.height() : 0.0;
}

qsizetype zarvo_indexOfFirstToolbarItemWithIdentifier(const QToolBar* toolbar, const QString& identifier) {
    const QList<QAction*> items = toolbar->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->objectName() == identifier) return i;
    }
    return -1;
}

}  // namespace lumivex
