#pragma once

#include "settings-ui/sidebar/SidebarContentModel.h"
#include "settings-ui/sidebar/SidebarDragGeometry.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>

#include <optional>

namespace lumivex {

class SidebarBreakRowView;
class SidebarHeaderView;
class SidebarItemModel;

// The list of rows: headings with their groups beneath (expanded as the model's collapsed groups
// say), page rows drawn by the delegate, a widget per break row. It takes the keys (Return,
// Delete, the arrows, type-to-select) and runs the break drags.
class SidebarTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit SidebarTreeView(SidebarContentModel* model, QWidget* parent = nullptr);

    SidebarItemModel* items() const { return items_; }
    SidebarBreakRowView* breakRowView(const QString& identifier) const;
    // The drag geometry of the session running now, if any.
    const std::optional<SidebarDragGeometry>& dragGeometry() const { return geometry_; }
    // As tall as the rows shown, so a window that fits its content (the tray popup) needs no scrolling.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeRowViews();
    void refreshRowViews(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void followCollapsed();
    void scrollToIdentifier(const QString& identifier);
    void startDrag(SidebarBreakRowView* row);
    bool acceptsDrag(const QDropEvent* event) const;
    // Moves the dragged row for the pointer; false when the drag is not ours or not over the rows.
    bool updateDrag(const QDropEvent* event);

    QPointer<SidebarContentModel> model_;
    SidebarItemModel* items_;
    std::optional<SidebarDragGeometry> geometry_;
    // The rows' height last told to the layouts.
    int contentHeight_ = 0;
    // Every break row view, in the order of the break rows; kept over resets.
    QList<QPointer<SidebarBreakRowView>> rowViews_;
};

// The sidebar's whole view: the header above the list.
class SidebarHostingView final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarHostingView(SidebarContentModel* model, QWidget* parent = nullptr);

    SidebarHeaderView* header() const { return header_; }
    SidebarTreeView* tree() const { return tree_; }
    // The list becomes the window's focus, for the keys.
    void takeFocus();

private:
    SidebarHeaderView* header_;
    SidebarTreeView* tree_;
};

}  // namespace lumivex
