#pragma once
// Toolbars of a QMainWindow; an item's identifier is its action's object name.

#include <QMainWindow>
#include <QToolBar>

namespace lumivex {

// The height the window's toolbars take at its top: 0 without a toolbar there or when every such
// toolbar is hidden.
double zarvo_toolbarHeightForWindow(const QMainWindow* window);
// -1 when no item has the identifier.
qsizetype zarvo_indexOfFirstToolbarItemWithIdentifier(const QToolBar* toolbar, const QString& identifier);

}  // namespace lumivex
