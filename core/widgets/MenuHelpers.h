#pragma once
// Building menus item by item and finding, removing and checking items by target, action and tag.
// A menu is a QMenu, an item a QAction; targets, actions and tags are those of TargetAction.h.
// Key equivalents are single characters as the older panes write them ("q", ","); an upper-case
// letter implies Shift, and an item without a modifier mask of its own gets Ctrl.

#include "core/widgets/TargetAction.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QString>
#include <QVariant>

#include <functional>

namespace lumivex {

void zarvo_addSeparatorItem(QMenu* menu);

// The full form: the modifier mask is used only when it is not 0; the new item is owned by the menu.
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, Qt::KeyboardModifiers modifierMask,
                                const QIcon& icon, const QVariant& representedObject, qint64 tag);
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent);
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, const QIcon& icon);
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, const QIcon& icon,
                                const QVariant& representedObject);
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, Qt::KeyboardModifiers modifierMask,
                                const QIcon& icon, const QVariant& representedObject);
// No key equivalent, modifier mask or icon.
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QVariant& representedObject, qint64 tag);

// The first item with that target and action; an empty action matches any action of the target.
QAction* zarvo_itemWithTarget(const QMenu* menu, const QObject* target, const QByteArray& andAction);
// The first item whose target is that very object and whose action and tag are exactly these.
QAction* zarvo_itemWithTarget(const QMenu* menu, const QObject* target, const QByteArray& action, qint64 tag);
// Removes the first matching item and answers its former index, or -1 when there is none.
qsizetype zarvo_removeItemWithTarget(QMenu* menu, const QObject* target, const QByteArray& andAction);
void zarvo_removeItemsWithTarget(QMenu* menu, const QObject* target, const QByteArray& andAction);
// Matching items are checked when their tag is `withTag` and unchecked otherwise; others are untouched.
void zarvo_setCheckedItemForTarget(QMenu* menu, const QObject* target, const QByteArray& andAction, qint64 withTag);

// The shortcut an item gets for a key equivalent and modifier mask (0 keeps the default, Ctrl).
QKeySequence keySequenceForKeyEquivalent(const QString& keyEquivalent, Qt::KeyboardModifiers modifierMask);

// A new item of the class asked for, with the title, no action and no key equivalent; `settings`,
// when given, sees it before it is returned.
template <class Item = QAction>
Item* zarvo_menuItemWithTitle(const QString& title, const std::function<void(Item*)>& settings = {},
                              QObject* parent = nullptr) {
    auto* item = new Item(title, parent);
    if (settings) settings(item);
    return item;
}

}  // namespace lumivex
