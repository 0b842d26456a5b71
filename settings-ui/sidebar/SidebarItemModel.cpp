/*
 * Maps the content model's flat rows to a two-level tree. rebuild runs at construction and on
 * rowsChanged: if the structure is the same it tells of the changed rows only, otherwise it resets
 * the tree and emits structureChanged. Every index carries its row's position in the flat list as
 * internal id, and places_ turns that position into a parent and a place.
 */
#include "settings-ui/sidebar/SidebarItemModel.h"

namespace lumivex {

SidebarItemModel::SidebarItemModel(SidebarContentModel* model, QObject* parent) : QAbstractItemModel(parent), model_(model) {
    connect(model, &SidebarContentModel::rowsChanged, this, &SidebarItemModel::rebuild);
    rebuild();
}

void SidebarItemModel::rebuild() {
    const auto& rows = model_->rows();
    // Most refreshes change nothing at all.
    if (rows == shown_ && !signature_.isEmpty()) return;
    QStringList signature;
    // Break rows trade places without a reset: each place's view shows whichever break is there.
    for (const auto& row : rows)
        signature.append(row.group + QLatin1Char('/') + (row.isBreak ? QStringLiteral("*") : row.id) +
                         (row.isHeading ? QStringLiteral("!") : QString()));
    if (signature == signature_) {
        // The rows are built again every second while the sidebar is seen: only a row whose values
        // changed is told, one at a time, so the view repaints that row and not the whole list.
        for (int i = 0; i < rows.size(); ++i) {
            if (i < shown_.size() && shown_[i] == rows[i]) continue;
            // -2 stands for a row without a place, because -1 already means the top level.
            const auto place = places_.value(i, {-2, -1});
            if (place.first == -2) continue;
            const QModelIndex changed = createIndex(place.second, 0, quintptr(i));
            emit dataChanged(changed, changed);
        }
        // Replaced only after the loop, which compares against the old rows.
        shown_ = rows;
        return;
    }
    beginResetModel();
    signature_ = signature;
    shown_ = rows;
    top_.clear();
    places_.clear();
    QHash<QString, int> headings;
    for (int i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // A heading has to come before its rows, or they land at the top level. For a page, a
        // heading and two breaks of its group, the places are (-1, 0), (-1, 1), (1, 0) and (1, 1).
        if (!row.group.isEmpty() && headings.contains(row.group)) {
            const int parent = headings.value(row.group);
            places_.insert(i, {parent, int(top_[parent].children.size())});
            top_[parent].children.append(i);
            continue;
        }
        if (row.isHeading) headings.insert(row.id, int(top_.size()));
        places_.insert(i, {-1, int(top_.size())});
        top_.append(Node{i, {}});
    }
    endResetModel();
    emit structureChanged();
}

const SidebarContentRow* SidebarItemModel::rowFor(const QModelIndex& index) const {
    if (!index.isValid() || !model_) return nullptr;
    const int row = int(index.internalId());
    // Points into the content model's own list, so it must not be kept past the next change of the
    // rows.
    return row >= 0 && row < model_->rows().size() ? &model_->rows()[row] : nullptr;
}

QModelIndex SidebarItemModel::indexOf(const QString& identifier) const {
    const auto& rows = model_->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].id != identifier) continue;
        const auto place = places_.value(i, {-2, -1});
        if (place.first == -2) return {};
        return createIndex(place.second, 0, quintptr(i));
    }
    return {};
}

QModelIndex SidebarItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < top_.size() ? createIndex(row, 0, quintptr(top_[row].row)) : QModelIndex();
    const auto place = places_.value(int(parent.internalId()), {-2, -1});
    // Only a top-level row can have children, which keeps the tree at two levels.
    if (place.first != -1) return {};
    const auto& children = top_[place.second].children;
    return row < children.size() ? createIndex(row, 0, quintptr(children[row])) : QModelIndex();
}

QModelIndex SidebarItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const auto place = places_.value(int(child.internalId()), {-2, -1});
    if (place.first < 0) return {};
    return createIndex(place.first, 0, quintptr(top_[place.first].row));
}

int SidebarItemModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(top_.size());
    const auto place = places_.value(int(parent.internalId()), {-2, -1});
    // A top-level row that is no heading answers 0, as its children list is empty.
    return place.first == -1 ? int(top_[place.second].children.size()) : 0;
}

QVariant SidebarItemModel::data(const QModelIndex& index, int role) const {
    const SidebarContentRow* row = rowFor(index);
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->title;
    case Qt::DecorationRole:
        return row->icon ? QVariant(*row->icon) : QVariant();
    case Qt::ToolTipRole:
        return row->isBreak ? QVariant() : QVariant(row->title);
    case IdentifierRole:
        return row->id;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarItemModel::flags(const QModelIndex& index) const {
    // The view's own selection is off: the selected look follows the controller's selection.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace lumivex
