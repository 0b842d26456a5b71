#pragma once
// Finds the controls a person could not make out: a button, tool button or menu item with neither
// text nor a picture. Used over whole windows, pages and menus by the tests of each program.

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QWidget>

namespace lumivex::testkit {

inline QString describeControl(const QObject* object) {
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) text += QLatin1Char(' ') + object->objectName();
    QStringList names;
    if (const auto* widget = qobject_cast<const QWidget*>(object)) {
        if (!widget->accessibleName().isEmpty()) names << widget->accessibleName();
        if (!widget->toolTip().isEmpty()) names << widget->toolTip();
        for (const QObject* up = widget->parent(); up && names.size() < 4; up = up->parent())
            if (!up->objectName().isEmpty()) names << QStringLiteral("in ") + up->objectName();
    } else if (const auto* action = qobject_cast<const QAction*>(object)) {
        if (!action->toolTip().isEmpty()) names << action->toolTip();
    }
    return names.isEmpty() ? text : text + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The items of the menu and its submenus that show nothing but an empty line.
inline void collectFacelessMenuItems(const QMenu* menu, const QString& where, QStringList& faceless,
                                     QSet<const QMenu*>& seen) {
    if (!menu || seen.contains(menu)) return;
    seen.insert(menu);
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        if (action->text().trimmed().isEmpty() && action->icon().isNull())
            faceless << where + QStringLiteral(": menu item ") + describeControl(action);
        collectFacelessMenuItems(action->menu(), where, faceless, seen);
    }
}

// Whether the button shows anything of its own: text, a picture, an arrow, or the colour of a
// colour well. Other kinds of button (check boxes, tiles) draw their own face.
inline bool hasFace(const QAbstractButton* button) {
    if (!qobject_cast<const QPushButton*>(button) && !qobject_cast<const QToolButton*>(button)) return true;
    if (!button->text().trimmed().isEmpty() || !button->icon().isNull()) return true;
    if (const auto* tool = qobject_cast<const QToolButton*>(button); tool && tool->arrowType() != Qt::NoArrow) return true;
    return button->styleSheet().contains(QLatin1String("background-color"));
}

// Buttons shown inside the root, their menus, and every menu the root owns.
inline QStringList facelessControls(const QWidget* root, const QString& where) {
    QStringList faceless;
    QSet<const QMenu*> seen;
    if (!root) return faceless;
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* self = qobject_cast<QAbstractButton*>(const_cast<QWidget*>(root))) buttons.prepend(self);
    for (const QAbstractButton* button : buttons) {
        if (button != root && !button->isVisibleTo(root)) continue;
        if (!hasFace(button)) faceless << where + QStringLiteral(": ") + describeControl(button);
        if (const auto* tool = qobject_cast<const QToolButton*>(button))
            collectFacelessMenuItems(tool->menu(), where, faceless, seen);
        if (const auto* push = qobject_cast<const QPushButton*>(button))
            collectFacelessMenuItems(push->menu(), where, faceless, seen);
    }
    for (const QMenu* menu : root->findChildren<QMenu*>()) collectFacelessMenuItems(menu, where, faceless, seen);
    if (const auto* menu = qobject_cast<const QMenu*>(root)) collectFacelessMenuItems(menu, where, faceless, seen);
    return faceless;
}

}  // namespace lumivex::testkit
