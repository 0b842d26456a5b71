#pragma once
// Pop-up buttons are QComboBoxes. An item's represented object is its Qt::UserRole data (the
// combo box's own item data) and its tag sits under popUpTagRole. Items are answered by index;
// -1 stands for "no item". After adding items the selection is kept in step with the title: a box
// with nothing (or a separator) selected gets its first real item selected.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumivex {

inline constexpr int popUpTagRole = Qt::UserRole + 1;

void zarvo_addSeparatorItem(QComboBox* button);
// Appends an item with the title and the tag and answers its index.
int zarvo_addItemWithTitle(QComboBox* button, const QString& title, qint64 tag);
int zarvo_addItemWithTitle(QComboBox* button, const QString& title, qint64 tag, const QVariant& representedObject);
// One item per path, titled with its last component without extension. A relative path gets the
// default folder (when given) in front; with `abbreviatedObject` the stored path is abbreviated
// (zarvo_abbreviatedPath: "<APP>" for the program's folder, "~" for the home folder). With
// `prefixDivider` a separator comes first, when there are paths.
void zarvo_addItemsWithPaths(QComboBox* button, const QStringList& paths, bool prefixDivider, qint64 tag,
                             bool abbreviatedObject, const QString& defaultPath);
// The index of the item with the tag, or -1.
int zarvo_itemWithTag(const QComboBox* button, qint64 tag);
// 0 without a selection.
qint64 zarvo_tagOfSelectedItem(const QComboBox* button);
// Selects the item whose represented object equals the object and answers its index; with no
// such item nothing stays selected and the answer is -1.
int zarvo_selectItemWithRepresentedObject(QComboBox* button, const QVariant& object);
// Invalid (nil) without a selection.
QVariant zarvo_representedObjectOfSelectedItem(const QComboBox* button);

// Selects the first item that is not a separator when nothing real is selected.
void synchronizeTitleAndSelectedItem(QComboBox* button);

}  // namespace lumivex
