#pragma once

#include "settings-ui/sidebar/SidebarContentModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

namespace lumivex {

// The sidebar's rows as a two-level tree for the list view: headings and ungrouped rows at the
// top, each heading's group beneath it. A refresh that keeps the same rows in the same places only
// tells the view which of them changed.
class SidebarItemModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { IdentifierRole = Qt::UserRole + 1 };

    explicit SidebarItemModel(SidebarContentModel* model, QObject* parent = nullptr);

    const SidebarContentRow* rowFor(const QModelIndex& index) const;
    QModelIndex indexOf(const QString& identifier) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { (void)parent; return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After a reset (the rows' structure changed).
    void structureChanged();

private:
    struct Node {
        int row = -1;  // index into the content model's rows
        QList<int> children;
    };
    void rebuild();

    QPointer<SidebarContentModel> model_;
    QList<Node> top_;
    // Content row index -> (parent top index or -1, position).
    QHash<int, QPair<int, int>> places_;
    QStringList signature_;
    // The rows as last told to the view, to tell it of the changed ones only.
    QList<SidebarContentRow> shown_;
};

}  // namespace lumivex
