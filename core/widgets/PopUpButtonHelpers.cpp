/*
 * Fills combo boxes with tagged items that carry a represented object, and finds or selects them
 * by either value. The adding functions finish with synchronizeTitleAndSelectedItem, so a
 * separator does not stay selected once a real item exists. Lookups skip separators, which occupy
 * indexes like items do.
 */
#include "core/widgets/PopUpButtonHelpers.h"

#include "core/PathHelpers.h"

namespace lumivex {

namespace {

// The folder and the relative path joined by one "/".
QString appendingPathComponent(const QString& folder, const QString& component) {
    // Trailing slashes are dropped, but a lone "/" survives as the root: "/a//" with "b" gives
    // "/a/b", and "/" with "b" gives "/b".
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base.endsWith(QLatin1Char('/')) ? base + component : base + QLatin1Char('/') + component;
}

bool isSeparator(const QComboBox* button, int index) {
    // QComboBox marks its separators this way.
    return button->itemData(index, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

}  // namespace

void synchronizeTitleAndSelectedItem(QComboBox* button) {
    const int current = button->currentIndex();
    // A real selection is left alone, so adding items does not change the user's choice.
    if (current >= 0 && !isSeparator(button, current)) return;
    for (int i = 0; i < button->count(); ++i) {
        if (!isSeparator(button, i)) {
            button->setCurrentIndex(i);
            return;
        }
    }
    // Reached when the box is empty or holds nothing but separators.
    button->setCurrentIndex(-1);
}

void zarvo_addSeparatorItem(QComboBox* button) {
    button->insertSeparator(button->count());
    synchronizeTitleAndSelectedItem(button);
}

int zarvo_addItemWithTitle(QComboBox* button, const QString& title, qint64 tag) {
    return zarvo_addItemWithTitle(button, title, tag, QVariant());
}

int zarvo_addItemWithTitle(QComboBox* button, const QString& title, qint64 tag, const QVariant& representedObject) {
    button->addItem(title, representedObject);
    const int index = button->count() - 1;
    button->setItemData(index, tag, popUpTagRole);
    synchronizeTitleAndSelectedItem(button);
    return index;
}

void zarvo_addItemsWithPaths(QComboBox* button, const QStringList& paths, bool prefixDivider, qint64 tag,
                             bool abbreviatedObject, const QString& defaultPath) {
    if (prefixDivider && !paths.isEmpty()) button->insertSeparator(button->count());
    for (const QString& path : paths) {
        QString object = path;
        if (!defaultPath.isEmpty() && !path.startsWith(QLatin1Char('/')))
            object = appendingPathComponent(defaultPath, path);
        // Abbreviation follows the joining so that it sees the full path. The title comes from the
        // path as given: "a/b.txt" with default folder "/lib" is joined to "/lib/a/b.txt" and
        // titled "b".
        if (abbreviatedObject) object = zarvo_abbreviatedPath(object);
        zarvo_addItemWithTitle(button, zarvo_lastPathComponentWithoutExtension(path), tag, object);
    }
    synchronizeTitleAndSelectedItem(button);
}

int zarvo_itemWithTag(const QComboBox* button, qint64 tag) {
    for (int i = 0; i < button->count(); ++i) {
        // An item without a stored tag reads as 0, so searching for 0 can find it; separators
        // would read the same and are therefore excluded.
        if (!isSeparator(button, i) && button->itemData(i, popUpTagRole).toLongLong() == tag) return i;
    }
    return -1;
}

qint64 zarvo_tagOfSelectedItem(const QComboBox* button) {
    const int current = button->currentIndex();
    // An answer of 0 can mean no selection, a tag of 0 or an item without a tag.
    return current < 0 ? 0 : button->itemData(current, popUpTagRole).toLongLong();
}

int zarvo_selectItemWithRepresentedObject(QComboBox* button, const QVariant& object) {
    int found = -1;
    for (int i = 0; i < button->count() && found < 0; ++i) {
        if (!isSeparator(button, i) && button->itemData(i) == object) found = i;
    }
    // With no match this passes -1 and clears the selection on purpose; the next item added
    // through these helpers makes the first real item current again.
    button->setCurrentIndex(found);
    return found;
}

QVariant zarvo_representedObjectOfSelectedItem(const QComboBox* button) {
    const int current = button->currentIndex();
    return current < 0 ? QVariant() : button->itemData(current);
}

}  // namespace lumivex
