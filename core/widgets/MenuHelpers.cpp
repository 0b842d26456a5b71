/*
 * Builds menu items and later finds, removes or checks them by target, action and tag. The shorter
 * adding overloads all end in the full form, which sets up the item completely before it joins the
 * menu. Searches go through the menu's actions in order and compare what was stored on each item
 * then, and separators never match.
 */
#include "core/widgets/MenuHelpers.h"

#include <QKeyCombination>
#include <QKeySequence>

namespace lumivex {

namespace {

// An empty action acts as a wildcard, so the target alone decides. Targets are compared as
// pointers, by identity.
bool matches(const QAction* item, const QObject* target, const QByteArray& action) {
    if (item->isSeparator() || controlTarget(item) != target) return false;
    return action.isEmpty() || controlAction(item) == action;
}

}  // namespace

// Only the first character counts, and an empty string gives an empty sequence, that is, no
// shortcut. Without a mask "q" becomes Ctrl+Q and "Q" becomes Ctrl+Shift+Q; with Alt as the mask
// "Q" becomes Alt+Shift+Q, because a given mask replaces Ctrl instead of adding to it.
QKeySequence keySequenceForKeyEquivalent(const QString& keyEquivalent, Qt::KeyboardModifiers modifierMask) {
    if (keyEquivalent.isEmpty()) return {};
    const QChar c = keyEquivalent.front();
    Qt::KeyboardModifiers modifiers = modifierMask ? modifierMask : Qt::KeyboardModifiers(Qt::ControlModifier);
    if (c.isLetter() && c.isUpper()) modifiers |= Qt::ShiftModifier;
    // Qt's key codes for printable characters are their upper-case code points.
    const auto key = Qt::Key(c.toUpper().unicode());
    return QKeySequence(QKeyCombination(modifiers, key));
}

void zarvo_addSeparatorItem(QMenu* menu) {
    menu->addSeparator();
}

QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, Qt::KeyboardModifiers modifierMask,
                                const QIcon& icon, const QVariant& representedObject, qint64 tag) {
    // The menu has to be the parent here: QMenu::addAction does not take ownership, and
    // zarvo_removeItemWithTarget deletes only items whose parent is the menu.
    auto* item = new QAction(title, menu);
    item->setShortcut(keySequenceForKeyEquivalent(keyEquivalent, modifierMask));
    setControlTarget(item, target, action);
    item->setIcon(icon);
    item->setData(representedObject);
    setControlTag(item, tag);
    menu->addAction(item);
    return item;
}

QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent) {
    return zarvo_addItemWithTitle(menu, title, target, action, keyEquivalent, {}, QIcon(), QVariant(), 0);
}

QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, const QIcon& icon) {
    return zarvo_addItemWithTitle(menu, title, target, action, keyEquivalent, {}, icon, QVariant(), 0);
}

QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, const QIcon& icon,
                                const QVariant& representedObject) {
    return zarvo_addItemWithTitle(menu, title, target, action, keyEquivalent, {}, icon, representedObject, 0);
}

QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QString& keyEquivalent, Qt::KeyboardModifiers modifierMask,
                                const QIcon& icon, const QVariant& representedObject) {
    return zarvo_addItemWithTitle(menu, title, target, action, keyEquivalent, modifierMask, icon,
                                  representedObject, 0);
}

// A string in fifth place followed by a number selects this overload and is stored as the
// represented object, not used as a key equivalent.
QAction* zarvo_addItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                const QVariant& representedObject, qint64 tag) {
    return zarvo_addItemWithTitle(menu, title, target, action, QString(), {}, QIcon(), representedObject, tag);
}

QAction* zarvo_itemWithTarget(const QMenu* menu, const QObject* target, const QByteArray& andAction) {
    for (QAction* item : menu->actions()) {
        if (matches(item, target, andAction)) return item;
    }
    return nullptr;
}

QAction* zarvo_itemWithTarget(const QMenu* menu, const QObject* target, const QByteArray& action, qint64 tag) {
    for (QAction* item : menu->actions()) {
        // Unlike in matches, an empty action is no wildcard here: it finds only items whose own
        // action is empty.
        if (!item->isSeparator() && controlTarget(item) == target && controlAction(item) == action &&
            controlTag(item) == tag)
            return item;
    }
    return nullptr;
}

// The index counts separators too: removing the last of an item, a separator and an item answers
// 2.
qsizetype zarvo_removeItemWithTarget(QMenu* menu, const QObject* target, const QByteArray& andAction) {
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!matches(items[i], target, andAction)) continue;
        menu->removeAction(items[i]);
        // Deferred: the item may be the one whose action is running now.
        if (items[i]->parent() == menu) items[i]->deleteLater();
        return i;
    }
    return -1;
}

void zarvo_removeItemsWithTarget(QMenu* menu, const QObject* target, const QByteArray& andAction) {
    // Index 0 is a successful removal, so the loop runs until -1. Each pass takes one item out of
    // the menu, which guarantees an end.
    while (zarvo_removeItemWithTarget(menu, target, andAction) >= 0) {
    }
}

void zarvo_setCheckedItemForTarget(QMenu* menu, const QObject* target, const QByteArray& andAction, qint64 withTag) {
    for (QAction* item : menu->actions()) {
        if (!matches(item, target, andAction)) continue;
        // An action has to be checkable to show as checked, so every matching item is made so,
        // including those left unchecked. With tags 1, 2, 2 and withTag 2, the last two are asked
        // to be checked; a tag that no item has unchecks them all.
        item->setCheckable(true);
        item->setChecked(controlTag(item) == withTag);
    }
}

}  // namespace lumivex
